#pragma once

// The style sheet of the activation and installation pages.

inline constexpr const char *kZVeraPageStyle = R"(
QWidget#ZVeraInstallCertWidgetClass, QWidget#CloudActivationWidgetClass { background-color: #f4f6f9;
  font-family: "Segoe UI", Arial, sans-serif; font-size: 13px; }
QToolButton#installButton, QToolButton#activateButton { background-color: #1a3a6e; border: none; border-radius: 7px;
  color: white; font-weight: bold; font-size: 13px; min-height: 38px; padding-left: 26px; padding-right: 26px; }
QToolButton#installButton:hover, QToolButton#activateButton:hover { background-color: #E8F4FD;
  border: 1px solid #5aabf0; color: #1a3a6e; }
QToolButton#installButton:disabled, QToolButton#activateButton:disabled { background-color: #e8f4fd;
  border: 1px solid #c8d8ee; color: #5f6b7a; }
QLabel#titleLabel { color: #1a3a6e; font-size: 20px; font-weight: bold; background: transparent; }
QLabel#subtitleLabel { color: #5f6b7a; font-size: 13px; background: transparent; }
QLabel#fieldLabel, QLabel#fieldLabel_2, QLabel#fieldLabel_3 { color: #3a5878; font-size: 14px; font-weight: bold;
  background: transparent; }
QLabel#hintLabel, QLabel#hintLabel_2, QLabel#hintLabel_3 { color: #5f6b7a; font-size: 13px; background: transparent; }
QLineEdit { background-color: #f7fafd; border: 1px solid #c8d8ee; border-radius: 7px; color: #1a3a6e;
  font-size: 13px; min-height: 38px; padding-left: 12px; padding-right: 12px; selection-background-color: #5aabf0; }
QLineEdit:focus { background-color: white; border: 1px solid #5aabf0; }
QLineEdit:hover { border: 1px solid #8ac8f0; }
QFrame#infoFrame { background-color: #E8F4FD; border: 1px solid #5aabf0; border-radius: 7px; padding: 10px 14px; }
QLabel#infoIconLabel { background: transparent; }
QLabel#infoLabel { color: #1a3a6e; }
)";
