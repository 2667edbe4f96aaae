#pragma once

// The record an installation leaves: the values "InstallPath" and
// "UnInstallEp" under the product key of HKEY_CURRENT_USER, and "set.ini"
// in the installation folder. Called by the main window on the UI thread;
// failures are silent (the record then reads as empty).
//
// `productKey` is the key under HKEY_CURRENT_USER; only tests name another.

#include <string>

#include "base/product_identity.h"

// The recorded folder and uninstall entry, both empty when absent. A record
// with a folder but no entry gives the folder + "\uninst.ep"; an entry
// without a folder (a write cut short) reads as no record.
void ReadInstallationRecord(std::wstring& installPath, std::wstring& uninstallEntry,
                            const std::wstring& productKey = Product::kRegistryKey);

// True only when `chosenFolder` is the recorded `installPath` and the
// "set.ini" there says "IsOverride" is exactly "false": then the installed
// version is installed over, without running its uninstaller first.
bool SkipsRemoval(const std::wstring& chosenFolder, const std::wstring& installPath);

// The tracking layer's settings folder: the user's roaming application data
// as the shell knows it (only inside the user's profile; the common
// documents folder when there is none) + "\VolenData\TovrelRezuvOvozuzave".
std::wstring AnalyticsSettingsFolder();

// Writes section "Install" of "set.ini" in `folder` (this installer's file
// name, the product name, a new device identifier, the tracking settings
// file) and that file's "UpdateTime" in `analyticsFolder` (created when
// missing). Switches the run-time library's locale for the whole process
// first. Both files are written through base/confined_files.h (no link
// followed, each replaced whole, other lines kept); a refused one is logged
// and left alone.
void WriteSetIni(const std::wstring& folder, const std::wstring& analyticsFolder = AnalyticsSettingsFolder());

// Stores `folder` as "InstallPath", and the uninstall entry (`reportedEntry`,
// or folder + "\uninst.ep" when that is empty) as "UnInstallEp" when that
// file exists; otherwise an earlier "UnInstallEp" is removed, so that it is
// never paired with this folder. "InstallPath" is removed first and written
// last: whenever the process ends, the record is whole or absent.
void WriteInstallationRecord(const std::wstring& folder, const std::wstring& reportedEntry,
                             const std::wstring& productKey = Product::kRegistryKey);

// Removes "InstallPath", so that the record no longer names an
// installation (its old version was removed; a new record follows once the
// new one is installed).
void ForgetInstallation(const std::wstring& productKey = Product::kRegistryKey);

