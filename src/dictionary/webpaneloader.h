#pragma once
// Finds and loads the web-view module on first use.

#include <QStringList>

class QWidget;

namespace lune {

class WebPane;

// A new browser pane from the web-view module, loading the module on first
// use. Throws std::runtime_error when the module cannot be found or loaded.
WebPane *createWebPane(QWidget *parent);

// Where the module is looked for, in order: beside the executable, in ../lib
// and in the installed layout's lib folder. Tests put their build's folder first.
QStringList webPaneModuleCandidates();
void setWebPaneModuleFolder(const QString &folder);

} // namespace lune
