#pragma once
// The restore task of the software cursor: after every device restore it rebuilds the cursor's
// surfaces. The application's restore-task list owns it; it and its context forget each
// other when either goes.

#include "core/TTask.h"

class TDXContext;

class MouseTextureListener : public TTask {
public:
    explicit MouseTextureListener(TDXContext* context) : mContext(context) {}
    ~MouseTextureListener() override;
    bool Run() override;
    void ForgetContext() { mContext = nullptr; }

private:
    TDXContext* mContext;
};
