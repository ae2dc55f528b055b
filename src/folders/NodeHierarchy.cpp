/*
 * Tells whether one tree node lies above another by climbing the parent links from the target and
 * comparing keys.
 */
#include "folders/mPersonFolderSupport.h"

#include "core/ErrorFrame.h"
#include "platform/controls/TreeView.h"

namespace mPersonFolderSupport {

bool IsSourceNodeInParentHeirarchyOfTargetNode(const controls::Node& SourceNode, const controls::Node& TargetNode)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.IsSourceNodeInParentHeirarchyOfTargetNode"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const QString sourceKey = SourceNode.Key();
        // Starting at the parent means a node is not its own ancestor.
        for (controls::Node node = TargetNode.Parent(); node; node = node.Parent())
            if (node.Key() == sourceKey) return true;
        return false;
    });
}

} // namespace mPersonFolderSupport
