#pragma once

#include "filetype.h"

#include <vector>

// The program's file types. Built once at start-up by Initialize and only
// read afterwards. Text is the filter of the open and save dialogs.
namespace FileTypes1 {

// Plain text: "text/plain", extensions ".dat;.text;.txt". nullptr until
// Initialize has run.
fw::FileType* Text();
// Tab-separated text: "text/tab", ".txt". nullptr until Initialize.
fw::FileType* TextTab();
// Data text: "text/data", ".dat". nullptr until Initialize.
fw::FileType* TextData();

// Text's name, the filter of the open and save dialogs. Raises
// fw::NilObjectException until Initialize has run.
QString TextFilter();

// Builds and registers the three types, in the order Text, TextTab, TextData,
// and appends each to AllFileTypes().
void Initialize();

// Every type built by Initialize, in the order they were built.
const std::vector<fw::FileType*>& AllFileTypes();

}  // namespace FileTypes1
