#pragma once

#include <QString>

#include <cstdint>

namespace fw {

// A kind of document the program reads or writes, offered by the file
// dialogs. Converting a type to text registers it with the process-wide
// registry (once) and gives its name; the dialogs then turn that name into
// their filter with FileTypeFilter().
class FileType {
public:
    FileType() = default;
    ~FileType();
    FileType(const FileType&) = delete;
    FileType& operator=(const FileType&) = delete;

    // The getters give what the setters stored; a new type holds empty texts
    // and Imported() false. Every setter first withdraws the type's
    // registration, so the next conversion registers the new values.
    const QString& Name() const { return name_; }
    void SetName(const QString& value);
    // Extensions with their leading ".", separated by ";" (".dat;.text;.txt").
    const QString& Extensions() const { return extensions_; }
    void SetExtensions(const QString& value);
    // Four-character type and creator codes.
    const QString& MacType() const { return macType_; }
    void SetMacType(const QString& value);
    const QString& MacCreator() const { return macCreator_; }
    void SetMacCreator(const QString& value);
    const QString& MimeType() const { return mimeType_; }
    void SetMimeType(const QString& value);
    bool Imported() const { return imported_; }
    void SetImported(bool value);
    const QString& ConformsTo() const { return conformsTo_; }
    void SetConformsTo(const QString& value);
    // Uniform type identifier.
    const QString& UTI() const { return uti_; }
    void SetUTI(const QString& value);

    // Registers the type unless it is registered already, then gives Name().
    // Registration records the name, creator and type codes, extensions and
    // identifier.
    QString ToText();
    explicit operator QString() { return ToText(); }

    bool IsRegistered() const { return registered_; }

private:
    void Withdraw();

    QString name_;
    QString extensions_;
    QString macType_;
    QString macCreator_;
    QString mimeType_;
    bool imported_ = false;
    QString conformsTo_;
    QString uti_;
    bool registered_ = false;
};

// The file-dialog filter for a registered type name, e.g.
// FileTypeFilter("text/plain") gives "text/plain (*.dat *.text *.txt)". When
// several registered types share the name, the latest registration counts. An
// unregistered name gives the empty text (the dialog then shows every file).
QString FileTypeFilter(const QString& name);

// How many registrations have taken place since the process started (a type
// registered, withdrawn by a setter and registered again counts twice).
std::int64_t FileTypeRegistrationCount();

}  // namespace fw
