/*
 * Carries out the query steps that reshape one table: dropping duplicate rows, sorting, keeping
 * the first rows and grouping. shapeRows picks the routine by the step's operation. The operands
 * arrive as a flat list of names with a parallel list of tokens, which sorting reads in pairs and
 * grouping in threes. Both resolve columns through columnNamed before any row work, so a bad name
 * is refused before the engine runs. Refusals are built by refused and travel back inside the same
 * Shaped that would otherwise hold the table, so a caller has to look at failure before using
 * table.
 */
#include "queries/QueryShaping.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "display/Messages.h"
#include "engine/Grouping.h"
#include "engine/RowOrder.h"
#include "language/Grammar.h"
#include "storage/Comparison.h"

namespace {

// Why SUM and AVG refuse `cell`: digits alone are an integer, one that does
// not fit the 64 bits a cell's integer is read into.
std::string notIntegerReason(std::string_view cell) {
    // A point rules out the overflow wording: "12.5" gives "which is not an integer", while
    // 99999999999999999999, twenty digits, gives "an integer past 64 bits".
    const bool integer = isWrittenAsNumber(cell) && cell.find('.') == std::string_view::npos;
    return integer ? "an integer past 64 bits" : "which is not an integer";
}

Shaped refused(Failure::Kind kind, std::string message, size_t token, const Relation& term) {
    Failure why;
    why.kind = kind;
    why.message = std::move(message);
    if (why.message.empty() || why.message.back() != '\n') {
        why.message += '\n';  // a query's message ends its line
    }
    why.token = token;
    // Other kinds leave this list alone, which lets columnNamed fill it with just the qualified
    // names of an ambiguous column.
    if (kind == Failure::Kind::noSuchColumn) {
        why.term().columns = term.getAttributeNames();  // the hint names the nearest
    }
    return Shaped{std::nullopt, std::move(why), {}};
}

constexpr std::string_view ambiguousMessage = "FAILURE TO QUERY: the column name is ambiguous.\n";

// The term's one column that `name` names (its own name, or T.col), or the
// refusal: no column answers, or more than one does.
struct Named {
    // Stays -1 when refusal is set, so callers test refusal before using it as an index.
    int32_t column = -1;
    std::optional<Shaped> refusal;
};

Named columnNamed(const Relation& term, const ColumnOrigins& origins, std::string_view name,
                  size_t token) {
    const std::vector<size_t> found = columnsNamed(term, origins, name);
    if (found.empty()) {
        return {-1, refused(Failure::Kind::noSuchColumn,
                            std::string(messageFor(AlgebraFailure::noSuchAttribute)), token, term)};
    }
    if (found.size() > 1) {
        Shaped why =
            refused(Failure::Kind::ambiguousColumn, std::string(ambiguousMessage), token, term);
        for (const size_t c : found) {
            why.failure->term().columns.push_back(qualifiedName(term, origins, c));
        }
        return {-1, std::move(why)};
    }
    return {static_cast<int32_t>(found[0]), std::nullopt};
}

Shaped order(std::span<const std::string_view> names, std::span<const size_t> tokens,
             const Relation& term, const ColumnOrigins& origins, const StopRequest* stop) {
    std::vector<SortKey> keys;
    // Names come as column, direction, column, direction; the direction's slot is compared with
    // the descending word, and any other text there sorts ascending.
    for (size_t k = 0; k + 1 < names.size(); k += 2) {
        Named named = columnNamed(term, origins, names[k], tokens[k]);
        if (named.refusal) {
            return std::move(*named.refusal);
        }
        keys.push_back(SortKey{named.column, names[k + 1] == word::descending});
    }
    // Sorting yields row positions rather than rows; rowsAt then builds the table from them in
    // that order.
    const LargeVector<int32_t> rows = sortedRows(term, keys, stop);
    return Shaped{
        rowsAt(term, std::span<const int32_t>(rows.data(), rows.size()), stop), std::nullopt, {}};
}

Shaped first(std::string_view count, const Relation& term) {
    // A count past any table's rows keeps every row.
    size_t n = std::numeric_limits<size_t>::max();
    // When the digits do not fit, from_chars reports out of range and leaves n unchanged, so the
    // maximum set above stands.
    std::from_chars(count.data(), count.data() + count.size(), n);
    return Shaped{firstRows(term, n), std::nullopt, {}};
}

GroupItem::Kind kindOf(std::string_view function) {
    if (function.empty()) {
        return GroupItem::Kind::plain;
    }
    // Paired by position with groupFunctions(): entry f here is the kind of function f there.
    // Adding or reordering a function there needs the same change here.
    constexpr GroupItem::Kind kinds[] = {GroupItem::Kind::count, GroupItem::Kind::sum,
                                         GroupItem::Kind::min, GroupItem::Kind::max,
                                         GroupItem::Kind::avg};
    const std::span<const GroupFunction> functions = groupFunctions();
    for (size_t f = 0; f < functions.size(); ++f) {
        if (functions[f].text == function) {
            return kinds[f];
        }
    }
    return GroupItem::Kind::plain;
}

// An item's column name when no AS gives one: "count", or the function in
// lower case, "_" and the column's name.
std::string defaultName(std::string_view function, const std::string& column) {
    // The column plays no part in this name, so two counts without AS in one group both become
    // "count" and the second is refused as a duplicate.
    if (function == "COUNT") {
        return "count";
    }
    std::string name;
    for (const char c : function) {
        // Shifts a capital to its small letter, which holds only for A to Z: SUM of age becomes
        // "sum_age".
        name += static_cast<char>(c - 'A' + 'a');
    }
    return name + "_" + column;
}

Shaped group(std::span<const std::string_view> names, std::span<const size_t> tokens,
             const Relation& term, const ColumnOrigins& origins, const StopRequest* stop) {
    std::vector<GroupItem> items;
    std::vector<size_t> itemTokens;  // where each item's name was given
    // Each item takes three names: the function (empty for a plain column), the column, and the AS
    // name (empty when none was given). Item 1 thus starts at names[3], with its column's token at
    // tokens[4].
    for (size_t k = 0; k + 2 < names.size(); k += 3) {
        const std::string_view function = names[k];
        const std::string_view columnName = names[k + 1];
        GroupItem item{kindOf(function), -1, std::string(names[k + 2])};
        // Only a COUNT of all rows skips the lookup and keeps column -1. Every other item has a
        // real column from here on, which is why SUM, AVG and plain items may use the pointer
        // below without a null test.
        if (columnName != word::all || item.kind != GroupItem::Kind::count) {
            Named named = columnNamed(term, origins, columnName, tokens[k + 1]);
            if (named.refusal) {
                return std::move(*named.refusal);
            }
            item.column = named.column;
        }
        const Attribute* column =
            item.column < 0 ? nullptr : &term.viewAttributes()[static_cast<size_t>(item.column)];
        if ((item.kind == GroupItem::Kind::sum || item.kind == GroupItem::Kind::avg) &&
            !column->isIntegerType()) {
            Shaped why = refused(Failure::Kind::notAddable, std::string(notAddableMessage),
                                 tokens[k + 1], term);
            why.failure->values().columnName = column->getName();
            why.failure->values().columnType = column->getTypeLabel();
            return why;
        }
        if (item.kind == GroupItem::Kind::plain) {
            // The bare name is used even if the query wrote T.col, so grouping on both S.sid and
            // R.sid gives two columns called sid and the duplicate check refuses the later.
            item.name = column->getName();
        } else if (item.name.empty()) {
            item.name =
                defaultName(function, column == nullptr ? std::string() : column->getName());
        }
        // Runs after the default name is settled, so an AS name that equals another item's
        // default, such as "sum_age", is caught too.
        for (const GroupItem& before : items) {
            if (before.name == item.name) {
                Shaped why = refused(Failure::Kind::sameName, std::string(sameNameMessage),
                                     tokens[k + 2], term);
                why.failure->values().columnName = item.name;
                return why;
            }
        }
        items.push_back(std::move(item));
        itemTokens.push_back(tokens[k + 1]);
    }
    GroupResult grouped = groupRows(term, items, stop);
    if (grouped.refusal.kind == GroupRefusal::Kind::none) {
        Shaped result{std::move(grouped.table), std::nullopt, {}};
        for (const GroupItem& item : items) {
            // One entry per item, in item order; QueryRunner::shape reads them to give each result
            // column its origin, and -1 leaves an aggregate with an empty one.
            result.sources.push_back(item.kind == GroupItem::Kind::plain ? item.column : -1);
        }
        return result;
    }
    // The first item of the refused column, for the token the hint points at.
    size_t at = 0;
    // The refusal names a column, not an item. With items sid, COUNT(age), SUM(age) and a refusal
    // on age, the loop passes the first two and stops at index 2. The at + 1 bound keeps the index
    // within items.
    while (at + 1 < items.size() &&
           (items[at].column != grouped.refusal.column ||
            (items[at].kind != GroupItem::Kind::sum && items[at].kind != GroupItem::Kind::avg))) {
        ++at;
    }
    const std::string& columnName =
        term.viewAttributes()[static_cast<size_t>(grouped.refusal.column)].getName();
    const GroupRefusal& refusal = grouped.refusal;
    const std::string function = items[at].kind == GroupItem::Kind::sum ? "SUM" : "AVG";
    Shaped why = refusal.kind == GroupRefusal::Kind::notInteger
                     ? refused(Failure::Kind::notInteger,
                               "FAILURE TO QUERY: " + function + " of " + columnName + " met \"" +
                                   refusal.cell + "\", " + notIntegerReason(refusal.cell) + ".\n",
                               itemTokens[at], term)
                     : refused(Failure::Kind::sumOverflow,
                               "FAILURE TO QUERY: the SUM of " + columnName +
                                   " passes 64 bits at " + refusal.cell + ".\n",
                               itemTokens[at], term);
    why.failure->values().columnName = columnName;
    return why;
}

}  // namespace

Shaped shapeRows(const QueryStep& step, std::span<const std::string_view> names,
                 std::span<const size_t> tokens, const Relation& term, const ColumnOrigins& origins,
                 const StopRequest* stop) {
    switch (step.op) {
        case QueryOp::distinct:
            return Shaped{distinctRows(term, stop), std::nullopt, {}};
        case QueryOp::order:
            return order(names, tokens, term, origins, stop);
        case QueryOp::first:
            return first(names[0], term);
        // Everything not listed above is run as a group, so a new shaping operation needs its own
        // case here.
        default:
            return group(names, tokens, term, origins, stop);
    }
}
