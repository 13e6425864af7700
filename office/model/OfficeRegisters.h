#pragma once
// The office registers described as data for the shared register machinery: dispatch, leave,
// travel, letters, purchase requests with their lines, samples with the goods chooser, and the
// employee cards and labels imported from workbooks.

#include "kernel/forms/RegisterDescriptor.h"

namespace lumeno::office {

// 货物寄送 over TSend: the own company as sender of a new dispatch, "交换 &O" swapping sender
// and receiver (in the register and its search), the free fields on "自定义字段"; its search
// fills the sender or receiver criteria from a partner named exactly.
const forms::RegisterDescriptor& sendRegister();
// 请假登记 over TLeave; its search knows no department level.
const forms::RegisterDescriptor& leaveRegister();
// 出差申请 over TTravel.
const forms::RegisterDescriptor& travelRegister();
// 联络函件 over TContactLetter.
const forms::RegisterDescriptor& contactLetterRegister();
// 物料申购 over TStockList (numbers of rule 11) with its lines TStockLists; its search shows
// the lines of the selected request.
const forms::RegisterDescriptor& stockListRegister();
// 样品管理 over TSample with the goods chooser on the goods code; the search 样品查询 is opened
// from the main window (the register has no Find).
const forms::RegisterDescriptor& sampleRegister();
// The goods chooser of the sample register: every goods, handing back its five columns.
const forms::ChooserSpec& sampleGoodsChooser();
// 工卡打印 over TEAD and 标签打印 over TLabel: no numbers, makers, audit, search or export;
// Import through the grid's Excel mapping; Copy duplicates the row shown, Find is the grid's
// search box. The labels' captions come from grid 25.
const forms::RegisterDescriptor& cardRegister();
const forms::RegisterDescriptor& labelRegister();

// Every register above, for what treats them alike.
QList<const forms::RegisterDescriptor*> officeRegisters();

} // namespace lumeno::office
