#include "engine/Grouping.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/IntegerCells.h"
#include "storage/Comparison.h"
#include "storage/RowBlocks.h"
#include "storage/RowIndex.h"
#include "storage/SaveLines.h"

namespace {

using Kind = GroupItem::Kind;
// Sums are held in 128 bits, so that a mean of any 64-bit integers is exact
// and a sum that passes 64 bits is seen.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;

constexpr std::string_view integerType = "INTEGER";

// The columns of the result, without cells.
std::vector<Attribute> resultColumns(const Relation& table, std::span<const GroupItem> items) {
    const std::vector<Attribute>& in = table.viewAttributes();
    std::vector<Attribute> columns;
    columns.reserve(items.size());
    for (const GroupItem& item : items) {
        const Attribute* from = item.column < 0 ? nullptr : &in[static_cast<size_t>(item.column)];
        switch (item.kind) {
            case Kind::plain:
                columns.emplace_back(item.name, from->getType(), from->isKey(), from->getLength());
                break;
            case Kind::count:
            case Kind::sum:
                columns.emplace_back(item.name, std::string(integerType), false, 0);
                break;
            case Kind::min:
            case Kind::max:
                columns.emplace_back(item.name, from->getType(), false, from->getLength());
                break;
            case Kind::avg:
                columns.emplace_back(item.name, std::string(meanType), false, meanLength);
                break;
        }
    }
    return columns;
}

std::string decimalOf(Wide value) {
    const bool negative = value < 0;
    auto magnitude = static_cast<UnsignedWide>(negative ? -value : value);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? "-" + digits : digits;
}

// The mean of `count` integers summing to `sum`, exact, rounded half away
// from zero to two decimals; a mean that rounds to zero has no sign.
std::string meanOf(Wide sum, int64_t count) {
    const Wide magnitude = sum < 0 ? -sum : sum;
    const Wide hundredths = (magnitude * 200 + count) / (Wide{count} * 2);
    std::string text = sum < 0 && hundredths != 0 ? "-" : "";
    text += decimalOf(hundredths / 100);
    const auto fraction = static_cast<int>(hundredths % 100);
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    text.insert(text.size() - 2, 1, '.');
    return text;
}

// The running results of the groups, one list per item, a place per group.
struct Running {
    std::vector<std::vector<Wide>> sums;          //!< sum and mean items
    std::vector<std::vector<std::string>> cells;  //!< least and greatest cells so far
    std::vector<std::vector<bool>> seen;          //!< a cell has been taken into `cells`
    std::vector<int64_t> counts;                  //!< the rows of each group
};

}  // namespace

GroupResult groupRows(const Relation& table, std::span<const GroupItem> items,
                      const StopRequest* stop) {
    std::vector<Attribute> columns = resultColumns(table, items);
    const std::vector<Attribute>& in = table.viewAttributes();
    const auto refused = [&](GroupRefusal::Kind kind, int32_t column, std::string_view cell) {
        return GroupResult{Relation("TEMP", resultColumns(table, items)),
                           GroupRefusal{kind, column, std::string(cell)}};
    };
    // The groups' cells in the plain columns, a row per group in the order
    // of its first row, and the index that finds a row's group by them.
    std::vector<size_t> plain;
    std::vector<Attribute> keyColumns;
    for (const GroupItem& item : items) {
        if (item.kind == Kind::plain) {
            plain.push_back(static_cast<size_t>(item.column));
            keyColumns.push_back(columns[static_cast<size_t>(&item - items.data())]);
        }
    }
    Relation groups("TEMP", std::move(keyColumns));
    size_t room = 512;  // groups the index has room for; doubled as they come
    std::optional<RowIndex> index(std::in_place, groups, room);
    Running running;
    running.sums.resize(items.size());
    running.cells.resize(items.size());
    running.seen.resize(items.size());
    std::vector<std::string_view> key(plain.size());

    // The index is made again twice as large when it is full, so that it
    // takes room for the groups there are, not for the rows.
    const auto makeRoom = [&] {
        if (running.counts.size() == room) {
            room *= 2;
            index.emplace(groups, room);
            for (size_t g = 0; g < running.counts.size(); ++g) {
                index->add(static_cast<int32_t>(g), hashRow(groups, static_cast<int32_t>(g)));
            }
        }
    };
    const auto addGroup = [&] {
        groups.insertRow(key);
        running.counts.push_back(0);
        for (size_t i = 0; i < items.size(); ++i) {
            running.sums[i].push_back(0);
            running.cells[i].emplace_back();
            running.seen[i].push_back(false);
        }
    };
    if (plain.empty()) {
        addGroup();  // the one group, which exists without rows too
        index->add(0, hashCells(key));
    }

    RowBlocks blocks(table);
    while (blocks.next()) {
        if ((blocks.first() & 4095) == 0 && stopAsked(stop)) {
            return GroupResult{Relation("TEMP", std::move(columns)), {}};
        }
        for (size_t r = 0; r < blocks.size(); ++r) {
            const std::span<const std::string_view> row = blocks.row(r);
            for (size_t k = 0; k < plain.size(); ++k) {
                key[k] = row[plain[k]];
            }
            const size_t hash = hashCells(key);
            makeRoom();
            // A count of its own: a table without columns has no rows.
            const auto next = static_cast<int32_t>(running.counts.size());
            const auto group = static_cast<size_t>(index->findOrAdd(next, key, hash));
            if (group == static_cast<size_t>(next)) {
                addGroup();
            }
            ++running.counts[group];
            for (size_t i = 0; i < items.size(); ++i) {
                const GroupItem& item = items[i];
                if (item.kind == Kind::plain || item.kind == Kind::count) {
                    continue;
                }
                const std::string_view cell = row[static_cast<size_t>(item.column)];
                if (item.kind == Kind::sum || item.kind == Kind::avg) {
                    const std::optional<int64_t> value = integerCell(cell);
                    if (!value) {
                        return refused(GroupRefusal::Kind::notInteger, item.column, cell);
                    }
                    Wide& sum = running.sums[i][group];
                    sum += *value;
                    if (item.kind == Kind::sum && (sum > INT64_MAX || sum < INT64_MIN)) {
                        return refused(GroupRefusal::Kind::overflow, item.column, cell);
                    }
                    continue;
                }
                const Attribute& column = in[static_cast<size_t>(item.column)];
                std::string& best = running.cells[i][group];
                const bool numeric = isNumericType(column.getType());
                if (!running.seen[i][group]) {
                    running.seen[i][group] = true;
                    best = cell;
                } else if (const int c = orderCells(cell, best, numeric);
                           item.kind == Kind::min ? c < 0 : c > 0) {
                    best = cell;
                }
            }
        }
    }

    // The result: a row per group, a column per item.
    const std::vector<Attribute>& keys = groups.viewAttributes();
    size_t plainAt = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        Attribute& column = columns[i];
        if (items[i].kind == Kind::plain) {
            column = keys[plainAt++];
            column.setName(items[i].name);
            continue;
        }
        for (size_t g = 0; g < running.counts.size(); ++g) {
            switch (items[i].kind) {
                case Kind::count:
                    column.addCell(std::to_string(running.counts[g]));
                    break;
                case Kind::sum:
                    column.addCell(decimalOf(running.sums[i][g]));
                    break;
                case Kind::avg:
                    column.addCell(running.counts[g] == 0
                                       ? std::string()
                                       : meanOf(running.sums[i][g], running.counts[g]));
                    break;
                default:
                    column.addCell(running.cells[i][g]);
                    break;
            }
        }
    }
    return GroupResult{Relation("TEMP", std::move(columns)), {}};
}
