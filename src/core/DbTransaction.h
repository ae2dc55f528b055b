#pragma once
// One database transaction for the writes of one change: begun when constructed, committed by
// commit(), rolled back on every other exit (an error included), so a failure leaves nothing half written.
#include "core/ErrorFrame.h"
#include "platform/adodb/Adodb.h"

namespace core {

class DbTransaction {
public:
    explicit DbTransaction(adodb::Connection& connection) : connection_(connection)
    {
        connection_.BeginTrans();
        open_ = true;
    }
    ~DbTransaction()
    {
        if (open_) IgnoreErrors([this] { connection_.RollbackTrans(); });
    }
    void commit()
    {
        open_ = false;
        connection_.CommitTrans();
    }
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

private:
    adodb::Connection& connection_;
    bool open_ = false;
};

} // namespace core
