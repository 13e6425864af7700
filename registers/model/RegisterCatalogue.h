#pragma once
// The administration registers, each described as data for the shared register machinery.

#include "kernel/forms/RegisterDescriptor.h"

namespace lumeno::registers {

// 用车登记 over TPrivateCar, with its search form 查询用车登记记录.
const forms::RegisterDescriptor& privateCarRegister();

} // namespace lumeno::registers
