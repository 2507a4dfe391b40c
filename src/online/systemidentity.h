#pragma once

// What the update check's request says about the system it runs on.

#include <QByteArray>
#include <QLocale>
#include <QString>

// The user's locale as language and country, "en-US", "de-DE", "pt-BR"; "xx" for the C locale or
// when either part is missing.
QString LocaleCode();
QString LocaleCodeFor(const QLocale& locale);

// "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)": the system's name, the
// kernel's major and minor version, its patch level as the build, and the system's word width.
QString OsDescription();
// The same from the parts; a release that does not begin with numbers counts as 0.0.0.
QString OsDescriptionFor(const QString& name, const QString& kernelRelease, bool is64Bit);

// An identifier of this machine for this program: derived from the machine id by HMAC-SHA256 over
// a fixed identifier of the program (as systemd derives application-specific ids), so that the
// machine id itself never leaves the machine. Written as 8-4-4-4-12 lower-case hexadecimal
// digits; empty when the system has no machine id, or one that is not 32 hexadecimal digits.
QString GetMachineGuid();
// The same from the text of a machine-id file.
QString MachineGuidFor(const QByteArray& machineId);
