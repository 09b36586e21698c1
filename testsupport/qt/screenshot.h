#pragma once

class QString;
class QWidget;

// Shows `window` in a real window (a program run under xvfb-run), grabs it
// with some margin below for popups and saves "<folder>/<name>.png"; false
// when it cannot be shown, grabbed or saved.
bool KeepScreenshot(QWidget &window, const QString &folder, const QString &name, bool raise = true);

// True when the application runs on an X display; otherwise prints why not.
bool OnXDisplay();
