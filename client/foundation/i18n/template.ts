// Fills dictionary entries with parameters.
//
// Placeholders are `{name}`. An optional part is written `{name?shown when given|shown otherwise}`;
// both branches may hold placeholders and the `|otherwise` branch may be left out.

export type TranslationValue = string | number | null | undefined;
export type TranslationParams = Readonly<Record<string, TranslationValue>>;

/** Supplies the text for a placeholder whose parameter is missing. */
export type MissingParameter = (name: string) => string;

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;
const OPTIONAL_START = /\{([A-Za-z0-9_]+)\?/g;

function isGiven(value: TranslationValue): value is string | number {
  return value !== undefined && value !== null && value !== '';
}

function fillPlaceholders(text: string, params: TranslationParams, missing: MissingParameter): string {
  return text.replace(PLACEHOLDER, (_match, name: string) => {
    const value = params[name];
    return isGiven(value) ? String(value) : missing(name);
  });
}

/** Finds the brace that closes the optional part opened just before `from`, or -1. */
function closingBrace(text: string, from: number): number {
  let depth = 1;
  for (let index = from; index < text.length; index += 1) {
    const char = text[index];
    if (char === '{') depth += 1;
    else if (char === '}') {
      depth -= 1;
      if (depth === 0) return index;
    }
  }
  return -1;
}

/** Splits an optional part's body at its top-level `|`. */
function splitBranches(body: string): [string, string] {
  let depth = 0;
  for (let index = 0; index < body.length; index += 1) {
    const char = body[index];
    if (char === '{') depth += 1;
    else if (char === '}') depth -= 1;
    else if (char === '|' && depth === 0) return [body.slice(0, index), body.slice(index + 1)];
  }
  return [body, ''];
}

function resolveOptionalParts(text: string, params: TranslationParams): string {
  let result = '';
  let cursor = 0;
  OPTIONAL_START.lastIndex = 0;
  for (let match = OPTIONAL_START.exec(text); match; match = OPTIONAL_START.exec(text)) {
    const bodyStart = match.index + match[0].length;
    const end = closingBrace(text, bodyStart);
    if (end < 0) break; // unbalanced: leave the rest as written rather than lose text
    const [whenGiven, otherwise] = splitBranches(text.slice(bodyStart, end));
    result += text.slice(cursor, match.index) + (isGiven(params[match[1]]) ? whenGiven : otherwise);
    cursor = end + 1;
    OPTIONAL_START.lastIndex = cursor;
  }
  return result + text.slice(cursor);
}

export function fillTemplate(
  text: string,
  params: TranslationParams = {},
  missing: MissingParameter = () => '',
): string {
  if (!text.includes('{')) return text;
  return fillPlaceholders(resolveOptionalParts(text, params), params, missing);
}
