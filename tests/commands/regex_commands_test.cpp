// The regular-expression commands as the shell calls them: a zeroed
// variable, Construct, Compile, Match, Destroy, by the command convention.
#include "commands/regex_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gbk.h"

namespace qelto::commands {
namespace {

// A zero-initialized regex variable; ref wraps its address in a pointer value tagged with the
// regex type, the way a variable is passed to the commands.
struct Variable {
  RegexVariable storage{};
  TypedValue ref() { return makePointer(kRegexTypeRef, &storage); }
};

// Only text arguments are released, since pointer values point into a Variable's own storage; the
// answer is true when the result's low word is nonzero.
bool call(CommandRoutine routine, std::vector<TypedValue> args) {
  TypedValue result{};
  routine(&result, static_cast<int>(args.size()), args.data());
  if (routine == RegexCompile || routine == RegexMatch) {
    EXPECT_EQ(result.type, type::kBool);
  }
  bool value = result.low != 0;
  for (TypedValue& v : args)
    if (v.type == type::kText) releaseValue(v);
  return value;
}

bool isWebAddress(std::string_view subject) {
  Variable v;
  call(RegexConstruct, {v.ref()});
  // The third argument false makes matching case-insensitive, which is why the uppercase HTTPS
  // address below matches.
  call(RegexCompile,
       {v.ref(),
        makeText(newText(R"re(((http|ftp|https):\/\/)?[\w\-_]+(\.[\w\-_]+)+([\w\-\.,@?^=%&amp;:/~\+#]*[\w\-\@?^=%&amp;/~\+#])?)re")),
        makeBool(false)});
  bool result = call(RegexMatch, {v.ref(), makeText(newText(subject))});
  call(RegexDestroy, {v.ref()});
  return result;
}

TEST(RegexCommands, ConstructCompileMatchDestroy) {
  Variable v;
  call(RegexConstruct, {v.ref()});
  EXPECT_NE(v.storage.expression, nullptr);
  // Construct sets up an expression object and line mode 1 before anything is compiled.
  EXPECT_EQ(v.storage.lineMode, 1u);
  EXPECT_FALSE(call(RegexMatch, {v.ref(), makeText(newText("abc"))})) << "nothing compiled yet";
  // The case-sensitive argument omitted: case matters.
  EXPECT_TRUE(call(RegexCompile, {v.ref(), makeText(newText("abc"))}));
  EXPECT_FALSE(call(RegexMatch, {v.ref(), makeText(newText("ABC"))}));
  EXPECT_TRUE(call(RegexCompile, {v.ref(), makeText(newText("abc")), makeBool(false)}));
  EXPECT_TRUE(call(RegexMatch, {v.ref(), makeText(newText("ABC"))}));
  // A leading x fails, so a match has to begin at the subject's start.
  EXPECT_FALSE(call(RegexMatch, {v.ref(), makeText(newText("xabc"))}));
  // An unbalanced parenthesis fails to compile.
  EXPECT_FALSE(call(RegexCompile, {v.ref(), makeText(newText("(abc"))}));
  EXPECT_TRUE(call(RegexMatch, {v.ref(), makeText(newText("ABC"))})) << "the previous expression stays";
  // A null text is the empty subject.
  EXPECT_FALSE(call(RegexMatch, {v.ref(), makeText(nullptr)}));
  call(RegexDestroy, {v.ref()});
}

TEST(RegexCommands, AVariableWithoutAnExpressionAnswersFalse) {
  Variable never;  // zeroed, never constructed
  // Without Construct the expression pointer stays null, so both commands answer false, and
  // Destroy must still return.
  EXPECT_FALSE(call(RegexCompile, {never.ref(), makeText(newText("a"))}));
  EXPECT_FALSE(call(RegexMatch, {never.ref(), makeText(newText("a"))}));
  call(RegexDestroy, {never.ref()});
  // Not a variable at all, or nothing passed.
  EXPECT_FALSE(call(RegexCompile, {makeInt(5), makeText(newText("a"))}));
  EXPECT_FALSE(call(RegexMatch, {}));
  call(RegexConstruct, {});
  call(RegexDestroy, {});
}

TEST(RegexCommands, WebAddressAsTheShellAsks) {
  EXPECT_TRUE(isWebAddress("www.qelto.com/go.asp?id=1"));
  EXPECT_TRUE(isWebAddress("HTTPS://Qelto.Com:8080"));
  // Without a dot-separated part the address fails, and a scheme alone fails too.
  EXPECT_FALSE(isWebAddress("qelto"));
  EXPECT_FALSE(isWebAddress("http://"));
  EXPECT_FALSE(isWebAddress("链接"_gbk));
}

}  // namespace
}  // namespace qelto::commands
