#pragma once

// The main window: the count field, "Load Data" (the analysis run), the results
// area, "Clear", "Save", "Print", "?", the logo, the title and the credit line.
//
// The window keeps no state of its own: everything lives in its controls,
// which are built from stored property lists and looked up by name.

#include "framework.h"

#include <QString>

#include <cstdint>

class ControlWnd : public fw::Window {
public:
    static constexpr const char* kClassName = "ControlWnd.ControlWnd";

    // The current main window; created and built on first reference.
    static ControlWnd& Instance();

    // The stored settings of the window ("ControlWnd") or of one of its
    // controls (by its name); raises NilObjectException for any other name.
    static const fw::PropertyList& StoredList(const QString& name);

    // --- construction ---
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0() override;

    // --- controls, in creation order (nil when not registered) ---
    fw::Ref<fw::TextField> VarFld() const;
    fw::Ref<fw::Label> RxxText() const;
    fw::Ref<fw::PushButton> clearBtn() const;
    fw::Ref<fw::PushButton> calcBtn() const;
    fw::Ref<fw::Canvas> wCanvas() const;
    fw::Ref<fw::Label> TitleCanvas() const;
    fw::Ref<fw::TextArea> resultsFld() const;
    fw::Ref<fw::PushButton> saveBtn() const;
    fw::Ref<fw::PushButton> printBtn() const;
    fw::Ref<fw::PushButton> Info() const;
    fw::Ref<fw::Label> Label1() const;

    // --- control handlers ---
    // Lets only digits, Backspace and Tab reach the field; any other key
    // beeps and is consumed.
    virtual bool VarFld_KeyDown(fw::TextField& field, const QString& key);
    virtual bool clearBtn_MouseDown(fw::PushButton& button, std::int64_t x, std::int64_t y);
    // "Load Data": one run of the analysis over this window's controls.
    virtual bool calcBtn_MouseDown(fw::PushButton& button, std::int64_t x, std::int64_t y);
    virtual void wCanvas_Open(fw::Canvas& canvas);
    // Writes the results text, plus one line end, to a file the user names.
    virtual bool saveBtn_MouseDown(fw::PushButton& button, std::int64_t x, std::int64_t y);
    // Prints the results text page by page on a printer the user chooses.
    virtual bool printBtn_MouseDown(fw::PushButton& button, std::int64_t x, std::int64_t y);
    virtual void Info_Action(fw::PushButton& button);

    // --- items of the window's menu bar (nil when the bar lacks one) ---
    fw::Ref<fw::MenuItem> InfoMenu() const;
    fw::Ref<fw::MenuItem> InfoItem() const;
    fw::Ref<fw::MenuItem> ControlItem() const;
    fw::Ref<fw::MenuItem> EditMenu() const;
    fw::Ref<fw::MenuItem> EditSelectAll() const;
    fw::Ref<fw::MenuItem> UntitledMenu0() const;
    fw::Ref<fw::MenuItem> EditClear() const;
    fw::Ref<fw::MenuItem> EditPaste() const;
    fw::Ref<fw::MenuItem> EditCopy() const;
    fw::Ref<fw::MenuItem> EditCut() const;
    fw::Ref<fw::MenuItem> UntitledMenu1() const;
    fw::Ref<fw::MenuItem> EditUndo() const;
    fw::Ref<fw::MenuItem> FileMenu() const;
    fw::Ref<fw::PrefsMenuItem> AboutItem() const;
    fw::Ref<fw::QuitMenuItem> FileQuit() const;

    // --- menu commands and window events ---
    void AddMenuHandlers() override;
    void Event_Close() override;
    virtual bool _FileQuit_Action();
    virtual bool _InfoItem_Action();
    virtual bool _AboutItem_Action();

    bool IsEventImplemented(const QString& eventName) const override;
    QString ClassName() const override { return QStringLiteral("ControlWnd"); }
};
