#include "ui.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

namespace fwtest {

void ShowAndActivate(fw::Window& window) {
    window.Show();
    QWidget* w = window.Widget();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowExposed(w);
    (void)QTest::qWaitForWindowActive(w);
}

void Click(fw::RectControl& control, QPoint pos) {
    QWidget* w = control.Widget();
    if (pos.isNull()) pos = w->rect().center();
    QWidget* target = w->childAt(pos);
    // A scroll area's viewport is where its clicks land.
    if (target != nullptr) {
        pos = target->mapFrom(w, pos);
    } else {
        target = w;
    }
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pos);
}

void ClickWindow(fw::Window& window, QPoint pos, Qt::MouseButton button) {
    QTest::mouseClick(window.ContentWidget(), button, Qt::NoModifier, pos);
}

void TypeText(fw::RectControl& control, const QString& text) { QTest::keyClicks(control.Widget(), text); }

void PressKey(fw::RectControl& control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(control.Widget(), key, modifiers);
}

void PressKeyInWindow(fw::Window& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window.Widget(), key, modifiers);
}

void ChooseMenuItem(fw::Window& window, const QString& itemName) { window.ChooseMenuItem(itemName); }

int PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(bytes).count(page));
}

std::string Str(const QString& text) { return text.toStdString(); }

}  // namespace fwtest
