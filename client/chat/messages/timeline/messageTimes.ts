// The times a timeline row shows, in the user's formatting locale: a continuation row's compact
// hour and minute, a channel header's date and time, a conversation header's day, short month,
// hour and minute.
import { formatDateTime, formatTime, formattingLocale, type Language } from '../../../foundation/i18n';
import { dateTimeFormatFor } from '../../../foundation/i18n/formatting';

const CONVERSATION_HEADER: Intl.DateTimeFormatOptions = {
  day: 'numeric',
  month: 'short',
  hour: '2-digit',
  minute: '2-digit',
};

export function compactTime(createdAt: string, language: Language): string {
  return formatTime(createdAt, language);
}

export function headerTime(createdAt: string, language: Language, kind: 'channel' | 'conversation'): string {
  if (kind === 'channel') return formatDateTime(createdAt, language);
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return createdAt;
  return dateTimeFormatFor(formattingLocale(language), CONVERSATION_HEADER).format(date);
}
