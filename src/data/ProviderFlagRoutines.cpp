/*
 * Sets which fields of a cached dataset are written, searched by and treated as key, by changing
 * the flags in its FieldInfo entries.
 */
#include "data/ProviderFlagRoutines.h"

#include "data/CachedDataSet.h"

void SetFlagField(CachedDataSet& dataSet, const QStringList& fieldNames, ProviderFlags flags)
{
    for (const QString& name : fieldNames) {
        // Names the dataset lacks are skipped, so one list can serve several datasets.
        if (!dataSet.hasField(name))
            continue;
        FieldInfo& info = dataSet.field(name);
        info.flags = flags;
        info.required = false;
    }
}

void SetFlagKey(CachedDataSet& dataSet, const QStringList& keyNames)
{
    // The comparison below is case-sensitive and field names are upper case.
    QStringList keys;
    for (const QString& name : keyNames)
        keys << name.toUpper();
    for (const FieldInfo& info : dataSet.fields()) {
        FieldInfo& target = dataSet.field(info.name);
        if (keys.contains(info.name))
            target.flags = ProviderFlag::InUpdate | ProviderFlag::InWhere | ProviderFlag::InKey;
        else
            target.flags &= ~ProviderFlags(ProviderFlag::InWhere);
    }
}
