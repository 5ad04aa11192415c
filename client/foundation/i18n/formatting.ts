// Locale-aware formatting in the current language's formatting locale. Intl formatters are costly
// to build and lists format many values, so each one is built once per locale and option set.
import { formattingLocale, type Language } from './language';
import { currentLanguage, translate } from './translate';

type DateInput = string | number | Date;

const DATE_OPTIONS: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'long', year: 'numeric' };
const TIME_OPTIONS: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };
const DATE_TIME_OPTIONS: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' };
const SHORT_DAY_OPTIONS: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short' };
const COLLATOR_OPTIONS: Intl.CollatorOptions = { sensitivity: 'base', numeric: true };
const RELATIVE_OPTIONS: Intl.RelativeTimeFormatOptions = { numeric: 'auto' };

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;

function cached<Options extends object, Formatter>(
  build: (locale: string, options: Options) => Formatter,
): (locale: string, options: Options) => Formatter {
  const cache = new Map<string, Formatter>();
  return (locale, options) => {
    const id = `${locale}|${JSON.stringify(options)}`;
    let formatter = cache.get(id);
    if (!formatter) {
      formatter = build(locale, options);
      cache.set(id, formatter);
    }
    return formatter;
  };
}

export const collatorFor = cached((locale, options: Intl.CollatorOptions) => new Intl.Collator(locale, options));
export const dateTimeFormatFor = cached(
  (locale, options: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat(locale, options),
);
export const numberFormatFor = cached(
  (locale, options: Intl.NumberFormatOptions) => new Intl.NumberFormat(locale, options),
);
export const relativeTimeFormatFor = cached(
  (locale, options: Intl.RelativeTimeFormatOptions) => new Intl.RelativeTimeFormat(locale, options),
);

function localeOf(language?: Language): string {
  return formattingLocale(language ?? currentLanguage());
}

function toDate(value: DateInput): Date | null {
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

function formatWith(value: DateInput, options: Intl.DateTimeFormatOptions, language?: Language): string {
  const date = toDate(value);
  return date ? dateTimeFormatFor(localeOf(language), options).format(date) : String(value);
}

/** Orders names the way people read them: case and accents ignored, "item 2" before "item 10". */
export function compareText(left: string, right: string, language?: Language): number {
  return collatorFor(localeOf(language), COLLATOR_OPTIONS).compare(left, right);
}

export function toLocaleLower(text: string, language?: Language): string {
  return text.toLocaleLowerCase(localeOf(language));
}

export function formatDate(value: DateInput, language?: Language): string {
  return formatWith(value, DATE_OPTIONS, language);
}

export function formatTime(value: DateInput, language?: Language): string {
  return formatWith(value, TIME_OPTIONS, language);
}

export function formatDateTime(value: DateInput, language?: Language): string {
  return formatWith(value, DATE_TIME_OPTIONS, language);
}

export function formatNumber(value: number, language?: Language, options: Intl.NumberFormatOptions = {}): string {
  return numberFormatFor(localeOf(language), options).format(value);
}

/** How long ago (or until) a notification's time, in the largest unit that reads naturally. */
export function formatRelativeTime(
  value: DateInput,
  language: Language = currentLanguage(),
  now: number = Date.now(),
): string {
  const date = toDate(value);
  const difference = date ? date.getTime() - now : Number.NaN;
  const minutes = Math.round(difference / MINUTE_MS);
  if (!Number.isFinite(minutes) || Math.abs(minutes) < 1) {
    return translate(language, 'notifications.time.justNow');
  }
  const locale = formattingLocale(language);
  const relative = relativeTimeFormatFor(locale, RELATIVE_OPTIONS);
  if (Math.abs(minutes) < 60) return relative.format(minutes, 'minute');
  const hours = Math.round(difference / HOUR_MS);
  if (Math.abs(hours) < 24) return relative.format(hours, 'hour');
  const days = Math.round(difference / DAY_MS);
  if (Math.abs(days) < 7) return relative.format(days, 'day');
  return dateTimeFormatFor(locale, SHORT_DAY_OPTIONS).format(date as Date);
}
