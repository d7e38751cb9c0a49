/*
 * Turns a failed command's exception into one notice by rethrowing it and taking the first catch
 * clause that matches; a screen's own texts win for unpaired and unsupported failures.
 */
#include "ui/shell/failure_notice.h"

#include "protocol/command_client.h"

namespace couchwave {

FailureNotice failureNotice(std::exception_ptr error, const FailureTexts& texts)
{
    // The fallback text stays only when the error is no std::exception.
    FailureNotice notice{texts.fallback};
    try {
        std::rethrow_exception(error);
    } catch (const UnpairedError& e) {
        notice.unpaired = true;
        notice.text = texts.unpaired.value_or(QString::fromUtf8(e.what()));
    } catch (const UnsupportedOperationException& e) {
        notice.text = texts.unsupported.value_or(e.message());
    } catch (const NativeMediaException& e) {
        notice.text = e.message();
        notice.native = e;
    } catch (const CommandError& e) {
        notice.text = e.text();
    } catch (const std::exception& e) {
        notice.text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    return notice;
}

} // namespace couchwave
