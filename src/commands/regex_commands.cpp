/*
 * Wraps regex::Expression for the runtime's regular-expression type. Each command reads the
 * variable's storage from argument 0 after checking its type code. It then works on the expression
 * pointer that Construct stores there and Destroy deletes.
 */
#include "commands/regex_commands.h"

#include <new>

#include "commands/command_args.h"
#include "regex/regex.h"

namespace qelto::commands {

namespace {

RegexVariable* variableOf(int argCount, TypedValue* args) {
  TypedValue v = argAt(argCount, args, 0);
  // Any other type code gives null, so every command treats a wrongly typed argument as having no
  // expression.
  return v.type == kRegexTypeRef ? static_cast<RegexVariable*>(pointerOf(v)) : nullptr;
}

regex::Expression* expressionOf(const RegexVariable* variable) {
  return variable ? static_cast<regex::Expression*>(variable->expression) : nullptr;
}

}  // namespace

void RegexConstruct(TypedValue*, int argCount, TypedValue* args) {
  RegexVariable* variable = variableOf(argCount, args);
  if (!variable) return;
  // With nothrow, a failed allocation leaves expression null; Compile and Match then answer false,
  // and Destroy deletes nothing.
  variable->expression = new (std::nothrow) regex::Expression();
  variable->lineMode = 1;
}

void RegexDestroy(TypedValue*, int argCount, TypedValue* args) {
  delete expressionOf(variableOf(argCount, args));
}

void RegexCompile(TypedValue* result, int argCount, TypedValue* args) {
  regex::Expression* expression = expressionOf(variableOf(argCount, args));
  TypedValue caseSensitive = argAt(argCount, args, 2);
  bool ok = expression &&
            expression->compile(textOf(argAt(argCount, args, 1)), isOmitted(caseSensitive) || flagOf(caseSensitive));
  *result = makeBool(ok);
}

void RegexMatch(TypedValue* result, int argCount, TypedValue* args) {
  RegexVariable* variable = variableOf(argCount, args);
  regex::Expression* expression = expressionOf(variable);
  *result = makeBool(expression && expression->match(textOf(argAt(argCount, args, 1)), variable->lineMode != 0));
}

}  // namespace qelto::commands
