#pragma once

// The main window: the count field, "Load Data" (the analysis run), the results
// area, "Clear", "Save", "Print", "?", the logo, the title and the credit line.
//
// The window keeps no state of its own: everything lives in its controls,
// which are built from stored property lists and looked up by name.

#include "framework.h"
#include "menubar1.h"

#include <QString>

#include <cstdint>

class ControlWnd : public MenuBarWindow {
public:
    static constexpr const char* kClassName = "ControlWnd.ControlWnd";

    // Sets the window's event table: the window events it handles, each
    // bound to its handler.
    ControlWnd();

    // The current main window; created and built on first reference.
    static ControlWnd& Instance();

    // The stored settings of the window ("ControlWnd") or of one of its
    // controls (by its name); raises NilObjectException for any other name.
    static const fw::PropertyList& StoredList(const QString& name);

    // --- construction ---
    void Layout() override;
    void CreateControls0() override;

    // --- controls, in creation order: the name each is registered under, with
    // its class, and its accessor (nil when not registered) ---
    static constexpr fw::ControlName<fw::TextField> kVarFld{"VarFld"};
    fw::Ref<fw::TextField> VarFld() const { return ControlAs(kVarFld); }
    static constexpr fw::ControlName<fw::Label> kRxxText{"RxxText"};
    fw::Ref<fw::Label> RxxText() const { return ControlAs(kRxxText); }
    static constexpr fw::ControlName<fw::PushButton> kClearBtn{"clearBtn"};
    fw::Ref<fw::PushButton> clearBtn() const { return ControlAs(kClearBtn); }
    static constexpr fw::ControlName<fw::PushButton> kCalcBtn{"calcBtn"};
    fw::Ref<fw::PushButton> calcBtn() const { return ControlAs(kCalcBtn); }
    static constexpr fw::ControlName<fw::Canvas> kWCanvas{"wCanvas"};
    fw::Ref<fw::Canvas> wCanvas() const { return ControlAs(kWCanvas); }
    static constexpr fw::ControlName<fw::Label> kTitleCanvas{"TitleCanvas"};
    fw::Ref<fw::Label> TitleCanvas() const { return ControlAs(kTitleCanvas); }
    static constexpr fw::ControlName<fw::TextArea> kResultsFld{"resultsFld"};
    fw::Ref<fw::TextArea> resultsFld() const { return ControlAs(kResultsFld); }
    static constexpr fw::ControlName<fw::PushButton> kSaveBtn{"saveBtn"};
    fw::Ref<fw::PushButton> saveBtn() const { return ControlAs(kSaveBtn); }
    static constexpr fw::ControlName<fw::PushButton> kPrintBtn{"printBtn"};
    fw::Ref<fw::PushButton> printBtn() const { return ControlAs(kPrintBtn); }
    static constexpr fw::ControlName<fw::PushButton> kInfo{"Info"};
    fw::Ref<fw::PushButton> Info() const { return ControlAs(kInfo); }
    static constexpr fw::ControlName<fw::Label> kLabel1{"Label1"};
    fw::Ref<fw::Label> Label1() const { return ControlAs(kLabel1); }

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

    // --- menu commands and window events (the menu items' accessors are
    // MenuBarWindow's) ---
    void AddMenuHandlers() override;
    void Event_Close() override;
    virtual bool FileQuit_Action();
    virtual bool InfoItem_Action();
    virtual bool AboutItem_Action();

    QString ClassName() const override { return QStringLiteral("ControlWnd"); }
};
