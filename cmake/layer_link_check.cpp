// Nothing of its own: the link check makes a shared library of a layer and this file.
