#pragma once
// The public class through which the host adds, edits and deletes person templates without the main
// window. It checks the operator's rights on templates (component type 52), opens the one template
// window for an add or an edit, deletes a template itself, and tells the host through its Parent:
// ("PersonTemplate", -1, "CANCEL") for a refused add, (id, "CANCEL") for a refused edit, (id, "DELETE")
// after a deletion; the window sends (id, "CLOSE") for every outcome of its own.
//
// InitializeObject comes first: the host object and a connection of the object's own under the
// application role become the component's, once the connection is open with the role active.
#include "hostapi/NTConnection.h"
#include "hostapi/Parent.h"
#include "hostapi/PersonSearch.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace typelib {

class PersonTemplate {
public:
    static constexpr const char* ClassId = "{5E0B7C41-9A8D-4C2E-B3F6-2D4A61C9E870}";
    static constexpr const char* InterfaceId = "{A3C9D2E7-6F14-4B85-9E21-C07D5B8A3F16}";
    static inline const QString Kind = QStringLiteral("PersonTemplate");

    PersonTemplate();
    ~PersonTemplate();
    PersonTemplate(const PersonTemplate&) = delete;
    PersonTemplate& operator=(const PersonTemplate&) = delete;

    // ---- The interface, in its member order ----
    // After a failure nothing of the new connection stays, and every later call is refused after its
    // report.
    void InitializeObject(hostapi::NTConnectionPtr NTConnection, const QString& DBConnectionstring, hostapi::ParentPtr Parent,
                          const QString& PhotoPath = QString(), const QString& AppPath = QString());
    void AddNewPersonTemplate();
    // TemplateName serves the window's caption only.
    void EditPersonTemplate(int32_t PersonTemplateID, const QString& TemplateName = QString());
    // Deletes the Users row of a person template (any other id is refused with message 197).
    void DeletePersonTemplate(int32_t PersonTemplateID);
    // Closes the template window without telling the host; True.
    bool Shutdown();

    // The photo folder the window is given: PhotoPath, else AppPath + "/Photos", else the component's
    // own folder + "/Photos" (a folder shorter than 2 characters counts as none).
    QString TemplatePhotoFolder() const;

private:
    void answer(int32_t id, const QString& operation);
    // Raises the error that ends a call of an object whose start failed.
    void requireInitialized() const;

    class SearchParent;
    hostapi::ParentPtr m_Parent;
    QString m_PhotoPath, m_AppPath;
    hostapi::PersonSearchPtr m_PersonSearch;
    std::unique_ptr<SearchParent> m_SearchParent;
    bool m_Initialized = false;
};

} // namespace typelib
