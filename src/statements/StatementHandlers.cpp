#include "statements/StatementHandlers.h"

#include <algorithm>
#include <iterator>

#include "statements/CatalogStatements.h"
#include "statements/CreateStatement.h"
#include "statements/LetStatement.h"
#include "statements/QueryStatement.h"
#include "statements/RowStatements.h"

namespace {

struct Binding {
    std::string_view keyword;
    Handler handler;
};

// In the statement table's order, so that the statement a line most often
// is (INSERT) is found at the first test.
constexpr Binding bindings[] = {
    {keyword::insert, runInsert}, {keyword::create, runCreate},   {keyword::remove, runDelete},
    {keyword::update, runUpdate}, {keyword::show, runShow},       {keyword::exit, runExit},
    {keyword::open, runOpen},     {keyword::save, runSave},       {keyword::close, runClose},
    {keyword::query, runQuery},   {keyword::explain, runExplain}, {keyword::let, runLet},
};

}  // namespace

Handler handlerFor(const Statement& statement) {
    const auto found =
        std::find_if(std::begin(bindings), std::end(bindings),
                     [&](const Binding& each) { return each.keyword == statement.keyword; });
    return found == std::end(bindings) ? nullptr : found->handler;
}
