/*
 * Keeps the program's identity in one process-wide Published store. Each accessor reads the
 * current value and returns a reference into it, which stays valid because published values are
 * never freed. OnlineHelpUrl derives the address of a help page from a product name.
 */
#include "core/identity.h"

#include "core/published.h"
#include "core/text.h"

namespace {

Published<Identity>& Store()
{
    static auto* const store = new Published<Identity>;  // never freed: readers may outlive main
    return *store;
}

}  // namespace

const Identity& CurrentIdentity()
{
    return Store().Get();
}

void PublishIdentity(Identity identity)
{
    Store().Publish(std::move(identity));
}

const QString& AppCompany()
{
    return CurrentIdentity().company;
}
const QString& AppProduct()
{
    return CurrentIdentity().product;
}
const QString& AppTitle()
{
    return CurrentIdentity().title;
}
const QString& AppVersion()
{
    return CurrentIdentity().version;
}
const QString& DataFolder()
{
    return CurrentIdentity().dataFolder;
}
const QStringList& SettingsIni()
{
    return CurrentIdentity().settingsIni;
}

QString OnlineHelpUrl(const QString& product)
{
    // Only A-Z is lowered and only plain blanks are replaced: "My Tool" gives "my-tool".
    QString slug = AsciiLower(product);
    slug.replace(u' ', u'-');
    return QStringLiteral("https://" PLARION_WEB_HOST "/help/") + slug + u'/';
}
