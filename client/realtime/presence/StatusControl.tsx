// The user's own status on their card: a coloured dot and text, and a menu to choose presence
// (and, when the card offers it, to sign out).
import { useEffect, useRef, useState, type RefObject } from 'react';
import { moveInMenu } from '../../ui/overlays/ContextMenu';
import { useOverlay } from '../../ui/overlays/overlayLayer';
import { useI18n } from '../../foundation/i18n';
import { LatencyIndicator } from '../latency/LatencyIndicator';
import { useRealtimeStore } from '../realtimeStore';
import { usePresenceStore } from './presenceStore';
import {
  PRESENCE_COLOURS,
  PRESENCE_LABEL_KEYS,
  PRESENCE_PICKER_LABELS,
  PRESENCE_VALUES,
  ownShownStatus,
  type PresenceValue,
} from './presenceValues';
import './StatusControl.css';

const SAVING_TEXT = 'Kaydediliyor...';

export interface StatusControlProps {
  /** Where the user's voice session is ("Server / channel" or the call's name), if anywhere. */
  voiceLocation?: string | null;
  onChoose(value: PresenceValue): void;
  /** Offered below the presence choices when given. */
  onSignOut?(): void;
}

export function StatusControl({ voiceLocation = null, onChoose, onSignOut }: StatusControlProps) {
  const { t } = useI18n();
  const preference = usePresenceStore((state) => state.preference);
  const saving = usePresenceStore((state) => state.saving);
  const hubStatus = useRealtimeStore((state) => state.status);
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);

  const shown = ownShownStatus(hubStatus, preference);
  const text = voiceLocation ?? (saving ? SAVING_TEXT : t(PRESENCE_LABEL_KEYS[shown]));

  return (
    <div className="status-control" ref={rootRef}>
      <button
        type="button"
        className="status-control__toggle"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        style={{ color: PRESENCE_COLOURS[shown] }}
      >
        <span className="status-control__dot" style={{ background: PRESENCE_COLOURS[shown] }} aria-hidden="true" />
        <span className="status-control__text">{text}</span>
      </button>
      <LatencyIndicator />
      {open && (
        <StatusMenu
          preference={preference}
          onClose={() => setOpen(false)}
          onChoose={onChoose}
          onSignOut={onSignOut}
          root={rootRef}
          signOutLabel={t('common.signOut')}
        />
      )}
    </div>
  );
}

interface StatusMenuProps {
  preference: PresenceValue;
  onClose(): void;
  onChoose(value: PresenceValue): void;
  onSignOut?(): void;
  /** The whole control: a press inside it (the toggle) is not a press outside the menu. */
  root: RefObject<HTMLDivElement | null>;
  signOutLabel: string;
}

function StatusMenu({ preference, onClose, onChoose, onSignOut, root, signOutLabel }: StatusMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  useOverlay(menu, { onClose, initialFocus: () => menu.current?.querySelector<HTMLElement>('[aria-checked="true"]') });
  const latestClose = useRef(onClose);
  useEffect(() => {
    latestClose.current = onClose;
  });
  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) latestClose.current();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [root]);
  return (
    <div className="status-control__menu" role="menu" ref={menu} onKeyDown={(event) => moveInMenu(event, menu.current)}>
      {PRESENCE_VALUES.map((value) => (
        <button
          key={value}
          type="button"
          role="menuitemradio"
          aria-checked={value === preference}
          className="status-control__option"
          onClick={() => {
            onClose();
            onChoose(value);
          }}
        >
          <span className="status-control__dot" style={{ background: PRESENCE_COLOURS[value] }} aria-hidden="true" />
          {PRESENCE_PICKER_LABELS[value]}
        </button>
      ))}
      {onSignOut && (
        <>
          <div className="status-control__separator" role="separator" />
          <button
            type="button"
            role="menuitem"
            className="status-control__option status-control__option--sign-out"
            onClick={() => {
              onClose();
              onSignOut();
            }}
          >
            {signOutLabel}
          </button>
        </>
      )}
    </div>
  );
}
