#pragma once
// The public class through which the host and the component's own windows add, edit, delete, unassign
// and download one credential or credential template. For an add or an edit it checks the operator's
// right, sets the one shared editor's properties and shows it; the editor then answers the Parent
// itself. A delete, an unassign or a download the class does itself. Every answer reaches the Parent
// as Callback(Component, Id, Operation, Data).
//
// The host calls InitializeObject first; the component's own windows call InitializeObject2 with
// themselves as Parent, call one member and release the object at once (the editor stays open).
#include "credential/CredentialEditorParent.h"
#include "hostapi/NTConnection.h"
#include "hostapi/Parent.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace typelib {

// A window that opens credentials: it receives the answers and the busy relay, and owns the editor.
using CredentialParent = ::CredentialEditorParent;

class Credential {
public:
    static constexpr const char* ClassId = "{BFBA8FD4-0651-4BEE-AFDC-22E83BC326F2}";
    static constexpr const char* InterfaceId = "{077BED7C-A199-4FFA-A9FD-0680A8392F72}";
    static constexpr const char* ProjectName = "PelmarkTessivarQX5";

    static inline const QString Kind = QStringLiteral("Credential");
    static inline const QString TemplateKind = QStringLiteral("CredentialTemplate");
    // The owner of a credential without a person.
    static constexpr int32_t UnassignedOwnerId = -1;

    // ---- The interface, in its member order ----
    // The host's start: a new connection under the application role becomes, once open with the role
    // active, the component's connection, with the host object beside it. A failure leaves the
    // connections in use as they were and sets no Parent.
    void InitializeObject(hostapi::NTConnectionPtr NTConnection, const QString& DBConnectionstring,
                          hostapi::ParentPtr Parent);
    // A new credential of the person (-1 unassigned, -2 guest) from the template.
    void AddCredential(int32_t HostUserId, int32_t CredentialTemplateId, const QString& caption);
    void EditCredential(int32_t HostUserId, int32_t CredentialId, const QString& caption);
    // Deletes every credential of the person that can be locked; True when all of them were deleted.
    bool DeleteCredentialsFromPerson(int32_t PersonId);
    // True once the delete has committed.
    bool DeleteCredential(int32_t CredentialId);
    void AddCredentialTemplate();
    void EditCredentialTemplate(int32_t CredentialTemplateId, const QString& caption = QString());
    // The built-in template 1 is never deleted.
    void DeleteCredentialTemplate(int32_t CredentialTemplateId);
    // As the editor's Cancel; nothing when no editor is open.
    void CancelObject();
    // The caller holds the credential's lock.
    void UnassignCredential(int32_t CredentialId);
    void DownloadCredential(int32_t CredentialId);
    // Closes the editor without an answer.
    bool Shutdown();

    // ---- Inside the component ----
    // The window receives the answers; the first call of the process loads the IDF names. While the
    // editor is open its Parent stays that of the credential it shows.
    void InitializeObject2(CredentialParent* Parent);
    void InitializeObject2(std::shared_ptr<CredentialParent> Parent);

    // What the last add or edit request opened the editor on.
    struct EditorRequest {
        bool AddNew = false;
        bool IsTemplate = false;
        bool FormIsReadOnly = false;
        int32_t CredentialId = 0;   // the template of a new credential, -1 for a new template
        int32_t HostUserId = 0;
        int32_t OperatorId = 0;
        QString CredentialCaption;
    };
    static const EditorRequest& LastEditorRequest();

private:
    // Opens the editor on the request, or cancels it when the editor cannot show it.
    void open(const EditorRequest& request, int32_t refusedId);
    void RaiseForm();
    void answer(const QString& kind, int32_t id, const QString& operation);

    std::shared_ptr<CredentialParent> m_Parent;
};

} // namespace typelib
