-- The application role works on every object of the module's schemas.
DO $$
DECLARE
    s text;
BEGIN
    FOR s IN SELECT nspname FROM pg_namespace
              WHERE nspname LIKE 'korvo%' OR nspname LIKE 'pkg\_%' LOOP
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO korvo_user', s);
        EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO korvo_user', s);
        EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO korvo_user', s);
        EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO korvo_user', s);
    END LOOP;
END
$$;
