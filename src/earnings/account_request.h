// One request of the earnings account, as every caller of the server waits for it: a failed
// transfer is logged as "WWW Error: " and its error text and goes to the caller's failure
// handling; a transfer that ended goes to its reply reader.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/routine.h"

namespace velmora {
class HttpRequest;
}  // namespace velmora

namespace velmora::Apis {

struct ReplyReaders {
    // After the failure is logged: what the player is told (null: the log alone).
    std::function<void(const HttpRequest&)> failed = nullptr;
    // The reply of a transfer that ended without an error text.
    std::function<void(const HttpRequest&)> read = nullptr;
};

// Sends `request` and waits for its end; awaited from a routine, it resumes the caller in the
// same phase, after the reader has run. The request is released when it returns. Name the routine
// before awaiting it (`Routine exchange = AwaitReply(...); co_await exchange;`): GCC 12 destroys a
// temporary of the argument list twice when the call stands inside the co_await expression.
Routine AwaitReply(std::shared_ptr<HttpRequest> request, ReplyReaders readers);

}  // namespace velmora::Apis
