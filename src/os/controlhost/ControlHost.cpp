/*
 * Supplies the control host in use and the factories for automation values. Callers reach the host
 * through one getter, which prefers an installed backend and otherwise returns a built-in one that
 * refuses to initialise and creates nothing.
 */
#include "os/controlhost/ControlHost.h"

namespace os {

namespace {

// Embedded controls are a service of another system; nothing here can load or host one, so
// every caller takes its fallback.
class TNoControlHost : public TControlHostBackend {
public:
    bool Initialize(std::string& reason) override {
        reason = "this system has no host for embedded controls";
        return false;
    }
    std::unique_ptr<TControlWindow> CreateControlWindow(TWindowHandle, const TRect&, const std::string&) override {
        return nullptr;
    }
    std::unique_ptr<TInputBlocker> CreateInputBlocker(TWindowHandle, const TRect&) override { return nullptr; }
};

// Not owned, so an installed backend must outlive its use here.
TControlHostBackend* gBackend = nullptr;

}  // namespace

// Each factory sets the kind and its one matching field; the others keep their defaults.
TAutomationValue TAutomationValue::Text(std::u16string text) {
    TAutomationValue value;
    value.kind = TKind::kText;
    value.text = std::move(text);
    return value;
}

TAutomationValue TAutomationValue::Bool(bool flag) {
    TAutomationValue value;
    value.kind = TKind::kBool;
    value.flag = flag;
    return value;
}

TAutomationValue TAutomationValue::Int(int32_t number) {
    TAutomationValue value;
    value.kind = TKind::kInt;
    value.number = number;
    return value;
}

TControlHostBackend& GetControlHostBackend() {
    // Built on the first call and kept, so the returned reference stays valid after backends are
    // swapped.
    static TNoControlHost platformBackend;
    return gBackend ? *gBackend : platformBackend;
}

void SetControlHostBackend(TControlHostBackend* backend) { gBackend = backend; }

}  // namespace os
