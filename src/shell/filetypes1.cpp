#include "filetypes1.h"

#include "exceptions.h"

#include <memory>

namespace FileTypes1 {

namespace {

fw::FileType* pText = nullptr;
fw::FileType* pTextTab = nullptr;
fw::FileType* pTextData = nullptr;

std::vector<fw::FileType*>& AllList() {
    static std::vector<fw::FileType*> list;
    return list;
}

// Owns every type ever built. A type stays alive as long as the list refers
// to it, which is for the rest of the process.
std::vector<std::unique_ptr<fw::FileType>>& Store() {
    static std::vector<std::unique_ptr<fw::FileType>> store;
    return store;
}

struct Fields {
    const char16_t* name;
    const char16_t* extensions;
    const char16_t* macCreator;
    const char16_t* uti;  // nullptr: left as a new type has it
};

// Builds one type into its slot, appends it to the list and registers it
// through its accessor, as a dialog would later.
void Build(fw::FileType*& slot, fw::FileType* (*accessor)(), const Fields& fields) {
    slot = Store().emplace_back(std::make_unique<fw::FileType>()).get();
    slot->SetName(QString::fromUtf16(fields.name));
    slot->SetExtensions(QString::fromUtf16(fields.extensions));
    slot->SetMacType(QStringLiteral("TEXT"));
    slot->SetMacCreator(QString::fromUtf16(fields.macCreator));
    slot->SetMimeType(QString());
    slot->SetImported(true);
    slot->SetConformsTo(QString());
    if (fields.uti != nullptr) slot->SetUTI(QString::fromUtf16(fields.uti));
    AllList().push_back(slot);
    (void)accessor()->ToText();
}

}  // namespace

fw::FileType* Text() { return pText; }
fw::FileType* TextTab() { return pTextTab; }
fw::FileType* TextData() { return pTextData; }

QString TextFilter() { return fw::Deref(Text(), "file type FileTypes1.Text").ToText(); }

void Initialize() {
    Build(pText, &Text, {u"text/plain", u".dat;.text;.txt", u"????", u"public.text"});
    Build(pTextTab, &TextTab, {u"text/tab", u".txt", u"", nullptr});
    Build(pTextData, &TextData, {u"text/data", u".dat", u"", nullptr});
}

const std::vector<fw::FileType*>& AllFileTypes() { return AllList(); }

}  // namespace FileTypes1
