#include "app/instance_rule.h"

namespace {
constexpr uint32_t codeAccessDenied = 5;
constexpr uint32_t codeAlreadyExists = 183;
}  // namespace

bool anotherInstanceRuns(bool created, uint32_t error) {
    return created ? error == codeAlreadyExists : error == codeAccessDenied;
}
