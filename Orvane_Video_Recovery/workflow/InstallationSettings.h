#pragma once
#include <QString>

// The addresses of the installation: the product web site's host and the sales and support
// e-mail addresses. Their defaults are chosen when the program is built; a settings file beside
// the program overrides them.
struct InstallationSettings {
    QString webHost;
    QString salesEmail;
    QString supportEmail;

    QString WebSiteAddress() const;   // the product web site
    QString HomePageAddress() const;  // the product's page on it
    QString HowToUseAddress() const;  // the page on how to use the program
};

// The file beside the program that overrides the built-in defaults.
QString InstallationSettingsFilePath();

// The built-in defaults, each overridden by a non-empty value of the settings file.
InstallationSettings LoadInstallationSettings();
