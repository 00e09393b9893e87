/*
 * Stores the column texts as given, already formatted, with the record number that leads back to
 * the table.
 */
#include "transaction_object.h"

// Parameters share the members' names: inside the parentheses, and in the base's argument, the
// parameter is meant.
TransactionObject::TransactionObject(const IString& number, const IString& date,
                                     const IString& payee, const IString& memo,
                                     const IString& deposit, const IString& withdraw,
                                     const IString& cleared, const IString& balance,
                                     uint32_t recordNumber)
    : ICnrObj(payee),
      payee(payee),
      number(number),
      date(date),
      memo(memo),
      deposit(deposit),
      withdraw(withdraw),
      cleared(cleared),
      balance(balance),
      recordNumber(recordNumber)
{
}

TransactionObject::~TransactionObject() = default;
