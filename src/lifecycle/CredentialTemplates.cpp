/*
 * Answers two questions about template rows in UserCredentials with one query each: which is the
 * default, and whether a given id is a template.
 */
#include "lifecycle/CredentialTemplates.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"

namespace mPublic {

int32_t GetDefaultCredentialTemplate()
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetDefaultCredentialTemplate"));
    // Set before the run, so an empty result leaves the built-in id in place.
    int32_t result = BuiltInCredentialTemplateId;
    frame.run([&](core::Step& step) {
        step(2);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select CredentialId from usercredentials where istemplate = 1 and Isdefaulttemplate = 1"));
        step(3);
        if (!rs.EOF_()) result = rs.Fields(0).toInt();
        step(4);
        rs.Close();
    });
    return result;
}

bool IsCredentialTemplate(int32_t CredentialId)
{
    adodb::Recordset rs = core::DB().Execute(
        QStringLiteral("select IsTemplate from UserCredentials where CredentialId = ?"), {CredentialId});
    // A missing row, a null flag and 0 all answer false; the end-of-recordset test must come
    // first.
    const bool isTemplate = !rs.EOF_() && !rs.Fields(0).isNull() && rs.Fields(0).toInt() != 0;
    rs.Close();
    return isTemplate;
}

} // namespace mPublic
