// A relationship action's button in the contact panel: disabled while any action for the person
// runs, and showing its busy text while `busy`.
const VARIANT_CLASS = {
  primary: 'button button--small',
  secondary: 'button button--small button--secondary',
  danger: 'button button--small button--danger',
} as const;

export interface BusyButtonProps {
  /** The action running for this person, if any. */
  running: string | undefined;
  busy: boolean;
  variant?: keyof typeof VARIANT_CLASS;
  label: string;
  busyLabel: string;
  onClick(): void;
}

export function BusyButton({ running, busy, variant = 'primary', label, busyLabel, onClick }: BusyButtonProps) {
  return (
    <button type="button" className={VARIANT_CLASS[variant]} disabled={Boolean(running)} onClick={onClick}>
      {busy ? busyLabel : label}
    </button>
  );
}
