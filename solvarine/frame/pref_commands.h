#pragma once
// The frame's preference-set and prediction commands: each opens its dialog over the parent and
// acts on what it answers. A failed qem step shows qem's report of the pending error.
class TModule;
class TWindow;

constexpr unsigned kCmCreatePrefs = 25513, kCmDeletePrefs = 25514, kCmLoadPrefs = 25515;
constexpr unsigned kCmViewPreferences = 25511, kCmColorSequence = 25520;
constexpr unsigned kCmPredictionPrefs = 25521, kCmPlotWindowAttributes = 25505, kCmPlotLabelAttributes = 25506;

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
