// The card an invite in a message becomes: the server's icon, name and member count, whether the
// invite still works, and a button that joins it (or opens the server the user is already in).
import { useEffect, useState } from 'react';
import type { InvitePreview } from '../../../account/records';
import { formatNumber, useI18n } from '../../../foundation/i18n';
import { serverInitials } from '../../servers/serverInitials';
import { useServerStore } from '../../servers/serverStore';
import { joinInviteCode } from '../inviteJoiner';
import { inviteCardJoinable, inviteCardStatus, type InviteCardStatus } from '../inviteMessages';
import { invitePreviews } from '../sessionInvitePreviews';
import './inviteCard.css';

const STATUS_KEYS: Readonly<Record<InviteCardStatus, string>> = {
  expired: 'social.inviteCard.expired',
  usedUp: 'social.inviteCard.maxUsesReached',
  temporary: 'social.inviteCard.temporary',
  permanent: 'social.inviteCard.permanent',
};

type Lookup = { code: string; preview: InvitePreview | null; failed: boolean };

function useInvitePreview(code: string): Lookup {
  const [lookup, setLookup] = useState<Lookup>(() => ({ code, preview: invitePreviews.cached(code), failed: false }));
  useEffect(() => {
    if (invitePreviews.cached(code)) return undefined;
    let current = true;
    invitePreviews.lookup(code).then(
      (preview) => current && setLookup({ code, preview, failed: false }),
      () => current && setLookup({ code, preview: null, failed: true }),
    );
    return () => {
      current = false;
    };
  }, [code]);
  // A card reused for another code reads the cache until its own lookup answers.
  return lookup.code === code ? lookup : { code, preview: invitePreviews.cached(code), failed: false };
}

export function InviteCard({ code }: { code: string }) {
  const { t, language } = useI18n();
  const { preview, failed } = useInvitePreview(code);
  const listed = useServerStore(
    (state) => preview !== null && state.servers.some((server) => server.id === preview.serverId),
  );
  const [busy, setBusy] = useState(false);
  // Judged when drawn; a card on screen across an expiry updates with the next redraw.
  const [now] = useState(() => Date.now());

  if (preview === null) {
    return (
      <div className="invite-card invite-card--pending" data-testid="invite-card" role="status">
        {t(failed ? 'social.inviteCard.unavailable' : 'social.inviteCard.loading')}
      </div>
    );
  }
  const status = inviteCardStatus(preview, now);
  const join = async () => {
    setBusy(true);
    try {
      await joinInviteCode(code);
    } catch {
      // The join flow has told the user already.
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="invite-card" data-testid="invite-card" aria-label={preview.serverName} role="group">
      <p className="invite-card__kicker">{t('social.inviteCard.kicker')}</p>
      <div className="invite-card__body">
        {preview.serverIconUrl ? (
          <img className="invite-card__icon" src={preview.serverIconUrl} alt="" />
        ) : (
          <span className="invite-card__icon invite-card__icon--initials" aria-hidden="true">
            {serverInitials(preview.serverName, language)}
          </span>
        )}
        <span className="invite-card__text">
          <strong className="invite-card__name">{preview.serverName}</strong>
          <span className="invite-card__meta">
            {t('common.membersCount', { count: formatNumber(preview.memberCount, language) })}
          </span>
          <span className={`invite-card__status invite-card__status--${status}`}>{t(STATUS_KEYS[status])}</span>
        </span>
        <button
          type="button"
          className="button"
          disabled={busy || !inviteCardJoinable(status)}
          onClick={() => void join()}
        >
          {busy ? t('social.inviteCard.opening') : t(listed ? 'social.actions.open' : 'social.actions.join')}
        </button>
      </div>
    </div>
  );
}
