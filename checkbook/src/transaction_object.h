#pragma once
// One row of the register (and of the reconcile list): a transaction's texts as the
// columns show them and the table record it stands for.

#include <cstddef>
#include <cstdint>

#include "ui/container.h"

class TransactionObject : public ICnrObj {
public:
    TransactionObject(const IString& number, const IString& date, const IString& payee,
                      const IString& memo, const IString& deposit, const IString& withdraw,
                      const IString& cleared, const IString& balance, uint32_t recordNumber);
    ~TransactionObject() override;

    // Rows live in the container's storage.
    static void* operator new(std::size_t size) { return ICnrObj::newRecord(size); }
    static void operator delete(void* row) { ICnrObj::deleteRecord(row); }

    // The texts the columns show (the payee is also the record's icon text).
    IString payee;
    IString number;
    IString date;
    IString memo;
    IString deposit;
    IString withdraw;
    IString cleared;
    IString balance;
    uint32_t recordNumber;
};
