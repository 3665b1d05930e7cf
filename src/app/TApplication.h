#pragma once
// The one application object through which the engine and the game reach the platform:
// events, time, window, cursor, clipboard, folders, tasks and the owned managers. Made by the
// runner over the application data, which it owns; reached through GetInstance.

#include <cstdint>
#include <memory>

#include "core/TString.h"
#include "app/AppSeams.h"
#include "app/TEvent.h"

class TApplicationData;
class TAssetManager;
class TStringTable;
class TTask;
class TTaskList;
class TDeviceTexture;

class TApplication {
public:
    explicit TApplication(std::unique_ptr<TApplicationData> data);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static TApplication* GetInstance();

    intptr_t GetEvent(TEvent& event);
    uint32_t GetTimer() const;
    void Sleep(uint32_t ms);
    int Rand();
    TString NewGuid();
    void PostQuit(int code);

    bool CreateMainWindow();
    void SetWindowTitle(const TString& title);
    bool IsForeground();
    bool IsFullScreen();
    bool SetFullScreen(bool fullScreen);
    bool IsFlipDone();
    bool SetDisplayMode(int width, int height, bool fullScreen);
    void SetCursor(const std::shared_ptr<TDeviceTexture>& texture, int hotspotX, int hotspotY);
    void ShowCursor(bool show);
    bool OpenUrl(const TString& url);
    bool StringToClipboard(const TString& text);
    TString GetClipboardText();
    TString GetProductName() const;
    TString GetVersion() const;
    int GetMouseMode() const { return 0; }  // absolute pointer positions

    TStringTable* GetStringTable() const;
    TWindowManagerSeam* GetWindowManager() const;
    TAssetManager* GetAssetManager() const;
    TSoundSeam* GetSoundManager() const;  // null before InitSound
    bool InitSound();
    void OnOutOfVideoMemory();

    TTaskList* GetTaskList();
    void AddTask(TTask* task);
    bool RemoveTask(TTask* task);
    void AddRestoreTask(TTask* task);
    TTaskList* GetRestoreTaskList() { return mRestoreTasks.get(); }

    TApplicationData* GetData() const { return mData.get(); }

private:
    void LoadStringTables();

    std::unique_ptr<TApplicationData> mData;
    std::unique_ptr<TTaskList> mRestoreTasks;
};
