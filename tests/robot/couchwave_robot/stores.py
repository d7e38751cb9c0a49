"""Stores made without the screens, for flows about something else than pairing: identities
from a first start, paired records seeded into stopped apps, and requests sent as a paired peer."""

import json
import os
import ssl
import tempfile
import urllib.error
import urllib.request

from .app import HOME_PREFERENCES
from .waits import wait_until


def first_start(desktop, executable, *aliases, **kwargs):
    """Apps past the onboarding, one per alias, each started once so that it makes and stores
    its identity, and stopped again (so their stores can be seeded)."""
    apps = [desktop.start_app(executable=executable, preferences=dict(HOME_PREFERENCES, alias=alias), **kwargs)
            for alias in aliases]
    for app in apps:
        app.wait_server()
    for app in apps:
        app.stop()
        wait_until(lambda: app.stored().get("fingerprint"), "the identity of %s" % app.alias)
    return apps


def peer_pair_id(app, peer):
    """The id `app` knows `peer` by, as `peer`'s requests carry it: read from `peer`'s stored
    record of `app`, however the pairing was made."""
    fingerprint = app.stored()["fingerprint"]
    return next(r["pairId"] for r in peer.stored_devices() if r["fingerprint"] == fingerprint)


def paired_record(peer, own_id, peer_id, ip="127.0.0.1", **grants):
    """The text of a stored paired record of `peer` (a stopped App with its identity): `own_id`
    is this side's id for it, `peer_id` the peer's id for this side; `grants` (allowOpenUrl=False
    ...) differ from the defaults, which allow everything."""
    stored = peer.stored()
    record = {"id": own_id, "fingerprint": stored["fingerprint"], "ip": ip, "port": peer.port,
              "alias": stored["alias"], "deviceType": "linux", "deviceModel": "Linux", "pairId": peer_id}
    record.update(grants)
    return json.dumps(record)


def seed_paired(app, records):
    """Replaces the paired devices in a stopped app's store with `records` (paired_record texts)."""
    preferences = app.stored()
    preferences["devices"] = list(records)
    app.write_store(preferences)


def seed_pairing(a, b, b_grants=None, ids=("a-of-b", "b-of-a")):
    """Pairs two stopped apps as a pairing leaves their stores: each keeps a record of the
    other. `b_grants` are what B allows A, when not everything."""
    a_id, b_id = ids
    seed_paired(a, [paired_record(b, a_id, b_id)])
    seed_paired(b, [paired_record(a, b_id, a_id, **(b_grants or {}))])


def send_volume_up(app, sender):
    """Volume up sent to `app` as `sender`, paired with it by seed_pairing, sends it: its
    certificate presented. The status of the answer."""
    return https_status(app.port, "/velkor/remote/media/volume-up", {"pairId": "a-of-b", "action": "volumeUp", "ts": 0},
                        identity=sender)


def https_status(port, path, body=None, identity=None):
    """The status of a request to the server on `port` (a POST of `body` as JSON when given),
    made with `identity` (an App whose stored certificate and key are presented) when given.
    Raises when nothing answers."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    if identity is not None:
        stored = identity.stored()
        folder = tempfile.mkdtemp(dir=identity.folder)
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        with open(cert, "w") as f:
            f.write(_pem("CERTIFICATE", stored["cert"]))
        with open(key, "w") as f:
            f.write(_pem("RSA PRIVATE KEY", stored["key"]))
        context.load_cert_chain(cert, key)
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request("https://127.0.0.1:%d%s" % (port, path), data=data,
                                     method="POST" if data else "GET", headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, context=context, timeout=15) as reply:
            return reply.status
    except urllib.error.HTTPError as error:
        return error.code


def _pem(kind, body):
    lines = [body[i:i + 64] for i in range(0, len(body), 64)]
    return "-----BEGIN %s-----\n%s\n-----END %s-----\n" % (kind, "\n".join(lines), kind)
