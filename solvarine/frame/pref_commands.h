#pragma once
// The frame's selection, preference-set, font, chart-attribute and help commands: each opens its
// dialog over the parent and acts on what it answers. A failed qem step shows qem's report of the
// pending error.
class Font;
class ObjectManager;
class TModule;
class TWindow;

constexpr unsigned kCmCreatePrefs = 25513, kCmDeletePrefs = 25514, kCmLoadPrefs = 25515;
constexpr unsigned kCmViewPreferences = 25511, kCmColorSequence = 25520;
constexpr unsigned kCmPredictionPrefs = 25521, kCmPlotWindowAttributes = 25505, kCmPlotLabelAttributes = 25506;

// The information text's font as "Info Text"/"Font" holds it, else the default blue Courier New
// of 8 points; a new font the caller owns.
constexpr char kInfoFontSection[] = "Info Text", kInfoFontKey[] = "Font";
constexpr char kInfoFontDefault[] = "0, 0, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49, Courier New";
Font* ReadInfoFont();

// Makes a new exclusion set of the best variables or samples of the chosen set.
void SelectBestVariables(TWindow* parent, TModule* module);
void SelectBestSamples(TWindow* parent, TModule* module);
// Activates the chosen class variable; the plot the active chart shows is drawn again.
void ChooseActiveClass(TWindow* parent, TModule* module);
// Lets the user pick the information text's font and colour; an accepted one is stored and
// handed to the manager (when there is one).
void ChooseInfoFont(TWindow* parent, ObjectManager* manager);

// Saves the current preferences as a new set under the entered name and makes it active.
void CreatePrefs(TWindow* parent, TModule* module);
// Deletes the chosen set; with no set a notice, and no dialog.
void DeletePrefs(TWindow* parent, TModule* module);
// Makes the chosen set active, loads it and has every chart reload its preferences.
void LoadPrefs(TWindow* parent, TModule* module);
// Edits the view kinds' preferences of the active set; the dialog applies its own changes.
void ViewPreferences(TWindow* parent, TModule* module);
// Edits the colour sequence every plot uses; an accepted one recolours the charts and is stored.
void ColorSequence(TWindow* parent, TModule* module);
void PredictionPrefs(TWindow* parent, TModule* module);
void PlotWindowAttributes(TWindow* parent, TModule* module);
void PlotLabelAttributes(TWindow* parent, TModule* module);
void HelpSetup(TWindow* parent, TModule* module);
