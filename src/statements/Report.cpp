#include "statements/Report.h"

#include "io/StreamWriter.h"

void reportFailure(const Failure& failure, const TokenList& /*line*/, Session& session) {
    StreamWriter(session.out()).append(failure.message);
}
