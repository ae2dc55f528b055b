#pragma once
// The functions of a credential as the credential editor keeps them and hands them to the function
// definition dialog: in the order they were added, each under its key. Indexes run from 1; a key is
// unique.
#include "platform/ComError.h"

#include <QString>
#include <QVector>
#include <memory>
#include <utility>

namespace hostapi {

class CredentialFunction;
using CredentialFunctionPtr = std::shared_ptr<CredentialFunction>;

class CredentialFunctionCollection {
public:
    // A key already in the collection raises 457; an empty key adds the function without a key.
    void Add(CredentialFunctionPtr function, const QString& key)
    {
        if (!key.isEmpty() && Exists(key))
            throw platform::ComError(457, QStringLiteral("This key is already associated with an element of this collection"),
                                     QStringLiteral("Collection"));
        items_.append({key, std::move(function)});
    }
    int Count() const { return int(items_.size()); }
    // 1 to Count, else 9.
    CredentialFunctionPtr Item(int index) const
    {
        if (index < 1 || index > Count())
            throw platform::ComError(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                                     QStringLiteral("Collection"));
        return items_[index - 1].second;
    }
    // Null when no function has the key.
    CredentialFunctionPtr Find(const QString& key) const
    {
        if (key.isEmpty()) return nullptr;
        for (const auto& item : items_)
            if (item.first == key) return item.second;
        return nullptr;
    }
    bool Exists(const QString& key) const { return Find(key) != nullptr; }
    void Remove(const QString& key)
    {
        for (int i = 0; i < items_.size(); ++i)
            if (items_[i].first == key) {
                items_.remove(i);
                return;
            }
    }
    void Clear() { items_.clear(); }

    // In the order they were added.
    QVector<CredentialFunctionPtr> functions() const
    {
        QVector<CredentialFunctionPtr> out;
        for (const auto& item : items_) out.append(item.second);
        return out;
    }

private:
    QVector<std::pair<QString, CredentialFunctionPtr>> items_;
};

} // namespace hostapi
