#pragma once
// The commands that move models and single chart objects between the workspace and files: save
// the object shown in the active chart, open model files and save one model. They describe their
// dialog in a file-dialog record and show it through the file-dialog component as the data file
// commands do.
#include <string>

#include "qem/files/file.h"

class PlotDescriptor;
class TModule;
class TWindow;

// True when qem saved the object. A name without an extension takes '.' and the type's.
bool SlvSaveObject(PlotDescriptor* plot, const char* name, FILE_TYPE_TAG type, ULONG subType);
// The name a title or a model's name is offered under: '/', ':' and '\' become '_', then the
// pattern's text from its first '.' follows.
std::string ProposedFileName(const std::string& name, const std::string& pattern);

void ObjectSaveCommand(HWND owner);
void FileOpenModelsCommand(HWND owner);
void FileSaveModelsCommand(TWindow* owner, TModule* module);
