// A button that copies plain text and reads "Copied" for a moment afterwards.
import { useEffect, useState } from 'react';
import { useI18n } from '../../../foundation/i18n';

const COPIED_MS = 2000;

export function CopyButton({
  text,
  label,
  className = 'button button--secondary',
}: {
  text: string | null;
  label: string;
  className?: string;
}) {
  const { t } = useI18n();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      className={className}
      disabled={text === null}
      onClick={() => {
        if (text === null) return;
        void navigator.clipboard.writeText(text).then(
          () => setCopied(true),
          () => undefined,
        );
      }}
    >
      {copied ? t('serverSettings.invites.copied') : label}
    </button>
  );
}
