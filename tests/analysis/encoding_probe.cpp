// encoding_probe
//
// Reads lines "COUNT<TAB>FILE" from standard input and writes, for each, the
// encoding the loadings reader decides for the first COUNT lines of FILE:
// "utf8", "windows1252", "utf16le" or "utf16be", or "error: MESSAGE" where
// the file cannot be opened. Used by tools/encoding_corpus.py to compare the
// reader's choice with the rule it states.

#include "exceptions.h"
#include "loadingfile.h"
#include "textstream.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::int64_t count = std::stoll(line.substr(0, tab));
        const QString path = QString::fromStdString(line.substr(tab + 1));
        QString answer;
        try {
            const auto stream = fw::TextInputStream::Open(fw::FolderItem(path), count, analysis::LoadingFile::kRow);
            switch (stream->DetectedEncoding()) {
            case fw::TextInputStream::Encoding::Utf8: answer = QStringLiteral("utf8"); break;
            case fw::TextInputStream::Encoding::Windows1252: answer = QStringLiteral("windows1252"); break;
            case fw::TextInputStream::Encoding::Utf16LE: answer = QStringLiteral("utf16le"); break;
            case fw::TextInputStream::Encoding::Utf16BE: answer = QStringLiteral("utf16be"); break;
            }
        } catch (const fw::RuntimeException& e) {
            answer = QStringLiteral("error: ") + e.Message();
        }
        std::cout << answer.toStdString() << std::endl;
    }
    return 0;
}
