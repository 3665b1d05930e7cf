/*
 * Drives the player control by member name: each call looks up the name's id, then invokes it.
 * Methods and properties share the path through Invoke(), which checks that the container and
 * control are there, so callers get false rather than a call on a missing object.
 */
#include "ui/FlashControlHost.h"

bool TFlashControlHost::GetDispId(const char* name, int32_t& id) {
    return mControl && mControl->GetMemberId(os::WidenAscii(name), id);
}

bool TFlashControlHost::FindMember(const char* name, int32_t& id) {
    // The container's rectangle stands for the container itself: once its window has gone,
    // the control it held must not be called any more.
    os::TRect rect;
    return mContainer && mContainer->GetRect(rect) && GetDispId(name, id);
}

bool TFlashControlHost::Invoke(const char* name, os::TInvokeKind kind,
                               const std::vector<os::TAutomationValue>& arguments, os::TAutomationValue& result) {
    int32_t id = 0;
    // The order matters: FindMember() fills id and proves mControl is set before it is used.
    return FindMember(name, id) && mControl->Invoke(id, kind, arguments, result);
}

bool TFlashControlHost::CallMethod(const char* name, const char* first, const char* second, std::string* result) {
    std::vector<os::TAutomationValue> arguments;
    if (first) arguments.push_back(os::TAutomationValue::Text(os::WidenAscii(first)));
    // A second argument without a first is dropped, as it would land in the wrong position.
    if (first && second) arguments.push_back(os::TAutomationValue::Text(os::Utf8ToUtf16(second)));
    os::TAutomationValue value;
    if (!Invoke(name, os::TInvokeKind::kMethod, arguments, value)) return false;
    // An answer that is not text leaves *result as it was, and the call still succeeds.
    if (result && value.kind == os::TAutomationValue::TKind::kText) *result = os::Utf16ToUtf8(value.text);
    return true;
}

bool TFlashControlHost::PutProperty(const char* name, const os::TAutomationValue& value) {
    os::TAutomationValue ignored;
    return Invoke(name, os::TInvokeKind::kPropertyPut, {value}, ignored);
}

bool TFlashControlHost::GetBoolProperty(const char* name, bool& value) {
    os::TAutomationValue result;
    if (!Invoke(name, os::TInvokeKind::kPropertyGet, {}, result)) return false;
    // Any other kind is judged by its number, so -1 and 1 both read as true.
    value = result.kind == os::TAutomationValue::TKind::kBool ? result.flag : result.number != 0;
    return true;
}

int TFlashControlHost::GetFlashVersion() {
    os::TAutomationValue result;
    if (!Invoke("FlashVersion", os::TInvokeKind::kMethod, {}, result)) return 0;
    // The major version sits in bits 16 to 23: 0x00060000 gives 6.
    return (static_cast<uint32_t>(result.number) >> 16) & 0xFF;
}
