// A tree node's key of any text: its id is the number after the first two characters or a type
// mismatch (13), nothing else; the keys the tree makes of an id give that id back.
#include "folders/mPersonFolderSupport.h"
#include "platform/ComError.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int32_t id = input.integral<int32_t>();
    const QString key = input.restText();

    fuzz::check(mPersonFolderSupport::NodeKeyId(mPersonFolderSupport::PersonNodeKey::Group(id)) == id, "a group key gives its id back");
    fuzz::check(mPersonFolderSupport::NodeKeyId(mPersonFolderSupport::PersonNodeKey::Folder(id)) == id, "a folder key gives its id back");

    bool isNumber = false;
    const int32_t expected = key.mid(2).trimmed().toInt(&isNumber);
    try {
        const int32_t got = mPersonFolderSupport::NodeKeyId(key);
        fuzz::check(isNumber && got == expected, "an id only of a number after the prefix", key);
    } catch (const platform::ComError& e) {
        fuzz::check(!isNumber && e.Number() == 13, "a key without a number is a type mismatch", key);
    }
    return 0;
}
