// Waiting for a request of the earnings account.
#include "earnings/account_request.h"

#include "platform/core/log.h"
#include "platform/http/http_request.h"

namespace velmora::Apis {

Routine AwaitReply(std::shared_ptr<HttpRequest> request, ReplyReaders readers) {
    co_await request->Send();
    if (!request->error().empty()) {
        Debug::Log("WWW Error: " + request->error());
        if (readers.failed) readers.failed(*request);
    } else if (readers.read) {
        readers.read(*request);
    }
}

}  // namespace velmora::Apis
