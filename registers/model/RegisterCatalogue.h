#pragma once
// The administration and finance registers, each described as data for the shared register machinery.

#include "kernel/forms/RegisterDescriptor.h"

namespace lumeno::registers {

// 用车登记 over TPrivateCar, with its search form 查询用车登记记录.
const forms::RegisterDescriptor& privateCarRegister();

// 票据管理 over TCheck (numbers of rule 6), with its search form 查询票据打印记录.
const forms::RegisterDescriptor& chequeRegister();
// The cheque's amount in Chinese uppercase words: empty unless the amount is above 0.
QString chequeAmountWords(const QVariant& amount);

// 收支登记 over TPayAndRec with its lines TPayAndRecs (numbers of rule 8), closing, the bank
// chooser "选择银行账户", and its search form 查询收支.
const forms::RegisterDescriptor& payAndRecRegister();

// 单据核销 over TWriteOffsBill (numbers of rule 15): every maker's registrations, written off
// ("核销 &A") and closed ("结案 &O") in that order, neither edited nor deleted once written off;
// its search 查询单据核销记录 over three date ranges.
const forms::RegisterDescriptor& writeOffsBillRegister();

// 发票签收 over TSignInvoice with its invoices TSignInvoices (numbers of rule 7), at least one
// invoice; its search 查询发票签收记录 with the selected dispatch's invoices.
const forms::RegisterDescriptor& signInvoiceRegister();

} // namespace lumeno::registers
